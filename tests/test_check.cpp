// The bank checker run as teachers run it, on real files.

#include "bank_text.h"
#include "platform/text.h"
#include "tempdir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

using vcl::Ansi;

namespace {

struct Output {
    int status = -1;
    std::string out;
};

// Runs the checker in folder with the given arguments; standard output only.
Output check(const std::string& folder, const std::vector<std::string>& args) {
    QStringList arguments;
    for (const std::string& a : args)
        arguments << QString::fromStdString(a);
    QProcess checker;
    checker.setWorkingDirectory(QString::fromStdString(folder));
    checker.setStandardErrorFile(QProcess::nullDevice());
    checker.start(QString::fromUtf8(VIKTORIKS_CHECK), arguments);
    Output run;
    if (!checker.waitForFinished(60'000)) return run;
    run.out = checker.readAllStandardOutput().toStdString();
    run.status = checker.exitStatus() == QProcess::NormalExit ? checker.exitCode() : -1;
    return run;
}

QJsonObject jsonOf(const Output& run) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(run.out.data(), static_cast<qsizetype>(run.out.size())), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
    EXPECT_TRUE(doc.isObject());
    return doc.object();
}

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(Checker, JsonOfAGoodBankFoundByTheDefaultName) {
    TempDir dir;
    dir.Write("tests.DAT", WorkedExample);
    const Output run = check(dir.Path().string(), {"--json"});
    EXPECT_EQ(run.status, 0);
    const QJsonObject o = jsonOf(run);
    QStringList keys = o.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"error", "file", "questionCount", "questions", "warnings"}));
    EXPECT_EQ(o["file"].toString(), "tests.DAT");
    EXPECT_EQ(o["questionCount"].toInt(), 2);
    EXPECT_TRUE(o["error"].isNull());
    EXPECT_EQ(o["warnings"].toArray(), QJsonArray());
    const QJsonArray questions = o["questions"].toArray();
    ASSERT_EQ(questions.size(), 2);
    const QJsonObject q1 = questions[0].toObject(), q2 = questions[1].toObject();
    EXPECT_EQ(q1.keys(), (QStringList{"answers", "count", "question"}));
    EXPECT_EQ(q1["question"].toString(), u("Какого цвета снег?"));
    EXPECT_EQ(q1["count"].toInt(), 3);
    EXPECT_EQ(q1["answers"].toArray(), (QJsonArray{u("Белого"), u("Чёрного"), u("Зелёного")}));
    EXPECT_EQ(q2["question"].toString(), u("Сколько дней в неделе?"));
    EXPECT_EQ(q2["count"].toInt(), 2);
    EXPECT_EQ(q2["answers"].toArray(), (QJsonArray{u("Семь"), u("Пять")}));
}

TEST(Checker, FailedLoadsListTheQuestionsReadBefore) {
    const struct {
        const char* name;
        std::string bytes;
        int questionCount;
        int questionsRead; // the last one begun when reading failed, if any
        const char* begun;
        const char* error;
    } cases[] = {
        {"fewer blocks than announced", crlf({"3", "Q1", "2", "a", "b", ""}), 3, 2, "",
         "'' is not a valid integer value"},
        {"bad count in question 2",
         crlf({"2", "Q1", "4", "a", "b", "c", "d", "", "Q2", "9", "a", ""}), 2, 2, "Q2",
         "У вопроса 2 указано число ответов «9», а их может быть 2, 3 или 4"},
        {"empty bank", "", 0, 0, nullptr, "В файле нет ни одного вопроса"},
        {"byte-order mark", Bom + "1\r\n", 0, 0, nullptr, "Invalid numeric input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Output run = check(dir.Path().string(), {"--json", dir.Write("bank.dat", c.bytes)});
        EXPECT_EQ(run.status, 1);
        const QJsonObject o = jsonOf(run);
        EXPECT_EQ(o["error"].toString(), u(c.error));
        EXPECT_EQ(o["questionCount"].toInt(), c.questionCount);
        const QJsonArray questions = o["questions"].toArray();
        ASSERT_EQ(questions.size(), c.questionsRead);
        if (c.begun) {
            const QJsonObject last = questions.last().toObject();
            EXPECT_EQ(last["question"].toString(), u(c.begun));
            EXPECT_EQ(last["count"].toInt(), 0);
            EXPECT_EQ(last["answers"].toArray(), QJsonArray());
        }
    }
}

// A pipe or a device in the bank's place is refused at once instead of
// blocking or reading for ever.
TEST(Checker, PipesAndDevicesAreRefused) {
    TempDir dir;
    const std::string fifo = (dir.Path() / "Tests.dat").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string zero = (dir.Path() / "zero.dat").string();
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const std::string& file : {fifo, zero}) {
        SCOPED_TRACE(file);
        const Output run = check(dir.Path().string(), {"--json", file});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(jsonOf(run)["error"].toString(), "File access denied");
    }
}

TEST(Checker, MissingFile) {
    TempDir dir;
    const Output run = check(dir.Path().string(), {"--json"});
    EXPECT_EQ(run.status, 1);
    const QJsonObject o = jsonOf(run);
    EXPECT_EQ(o["file"].toString(), "Tests.dat");
    EXPECT_EQ(o["error"].toString(), "File not found");
    EXPECT_EQ(o["questions"].toArray(), QJsonArray());
}

TEST(Checker, WarningsForCommonMistakes) {
    const struct {
        const char* name;
        std::string bytes;
        const char* inWarning; // part of one warning's text
    } cases[] = {
        {"ampersand", crlf({"1", "Rock & roll?", "2", "a", "b", ""}), "«&&»"},
        {"empty answer", crlf({"1", "Q", "2", "a", "", ""}), "ответ 2 пустой"},
        {"unread text after the last block", crlf({"1", "Q", "2", "a", "b", "", "", "Q2", "2"}),
         "строка 8"},
        {"byte-order mark", Bom + "1\r\n", "BOM"},
        {"saved as UTF-8", "1\r\nКакого цвета снег?\r\n2\r\nБелого\r\nЧёрного\r\n\r\n", "UTF-8"},
        {"LF-only line ends", "1\nQ\n2\na\nb\n\n", "LF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QJsonObject o =
            jsonOf(check(dir.Path().string(), {"--json", dir.Write("bank.dat", c.bytes)}));
        bool found = false;
        for (const QJsonValue& w : o["warnings"].toArray())
            found = found || w.toString().contains(u(c.inWarning));
        EXPECT_TRUE(found) << QJsonDocument(o).toJson().toStdString();
    }
}

TEST(Checker, ReadableReportMarksTheRightAnswerAndWhereReadingStopped) {
    TempDir dir;
    dir.Write("Tests.dat", WorkedExample);
    Output run = check(dir.Path().string(), {});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("1. Какого цвета снег?\n   + Белого   (верный ответ)\n   - Чёрного\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("2 вопроса"), std::string::npos) << run.out;

    // The count line of question 2, line 8 of the file, is empty.
    dir.Write("Tests.dat", crlf({"2", "Q1", "2", "a", "b", "", "Q2", "", "x", "y", ""}));
    run = check(dir.Path().string(), {});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("«'' is not a valid integer value.»"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("в строке 8 файла"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1. Q1"), std::string::npos) << run.out;
}

TEST(Checker, DemoBankLoadsCleanly) {
    TempDir dir;
    const QJsonObject o = jsonOf(check(dir.Path().string(), {"--json", DEMO_BANK}));
    EXPECT_TRUE(o["error"].isNull());
    EXPECT_EQ(o["warnings"].toArray(), QJsonArray());
    EXPECT_GE(o["questionCount"].toInt(), 10);
    EXPECT_EQ(o["questions"].toArray().size(), o["questionCount"].toInt());
}

TEST(Checker, WrongCommandLines) {
    TempDir dir;
    const std::vector<std::string> cases[] = {{"--jsn"}, {"a.dat", "b.dat"}, {"--json", "-x"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        const Output run = check(dir.Path().string(), args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
    }
}
