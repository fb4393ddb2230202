// SPDX-License-Identifier: GPL-3.0-or-later
// The bank checker run as teachers run it, on real files.

#include "bank_text.h"
#include "platform/runtime/licence.h"
#include "platform/runtime/text.h"
#include "tempdir.h"
#include "tool_run.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using vcl::Ansi;

namespace {

// What a run of the checker leaves to assert on. Across these tests status 0 goes with a bank that
// loads without a fault, 1 with an error the program itself would show, 2 with a wrong command
// line and 3 with a fault in a bank that still loads. The -1 stands until a run has filled it in.
struct Output {
    int status = -1;
    std::string out;
};

// Runs the checker in folder with the given arguments; standard output only.
Output check(const std::string& folder, const std::vector<std::string>& args) {
    const ToolRun run = RunTool(VIKTORIKS_CHECK, folder, args);
    return {run.status, run.out};
}

// Parses the whole of standard output as one document, so a stray line before or after the JSON
// fails the test too. After a failed parse the result is an empty object, whose missing fields
// read as empty strings, zeros and empty arrays; the checks that follow then fail instead of
// crashing.
QJsonObject jsonOf(const Output& run) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(run.out.data(), static_cast<qsizetype>(run.out.size())), &error);
    // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a function that
    // returns an object cannot do.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
    EXPECT_TRUE(doc.isObject());
    return doc.object();
}

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A checker built without the windows checks no pictures and measures no texts.
#ifdef VIKTORIKS_CHECK_WITHOUT_WINDOWS
constexpr bool WithWindows = false;
// A macro because GTEST_SKIP returns from the function it stands in: called from a helper function
// it would leave just the helper, and the test body would run on. It goes first in a test, before
// any work.
#define NEEDS_WINDOWS() GTEST_SKIP() << "the checker is built without the windows"
#else
// For tests that run in both builds and merely leave out a case or expect another status, where
// NEEDS_WINDOWS would skip the whole test.
constexpr bool WithWindows = true;
#define NEEDS_WINDOWS() static_cast<void>(0)
#endif

// The demo's pictures lie next to its bank, so its folder serves both as the source of good
// pictures and as a complete quiz folder to check.
const std::filesystem::path DemoDir = std::filesystem::path(DEMO_BANK).parent_path();

// The letter case matters: "ba.jpg" and "bp.jpg" start with a small letter, and off Windows a file
// named otherwise is a different file. The good-bank test expects exactly as many entries in the
// report's "pictures" as there are names here.
const char* const PictureNames[] = {"12.jpg", "Backgrnd.jpg", "Aa.jpg", "Ap.jpg", "ba.jpg",
                                    "bp.jpg", "Ca.jpg",       "Cp.jpg", "Da.jpg", "Dp.jpg"};

// copy_file without options throws if the target exists, so call this on a folder that has none of
// the pictures yet; a test that wants another picture in place replaces it afterwards.
void copyDemoPictures(const TempDir& dir) {
    for (const char* name : PictureNames)
        std::filesystem::copy_file(DemoDir / name, dir.Path() / name);
}

// The problem of that kind in a JSON report, or an empty object.
QJsonObject problemOf(const QJsonObject& report, const char* kind) {
    // The first problem of the kind wins; later ones of the same kind are not looked at. A report
    // without "problems" gives an empty loop. Check the result with isEmpty() before reading
    // numbers from it, since a missing "line" reads as 0.
    for (const auto& p : report["problems"].toArray())
        if (p.toObject()["kind"].toString() == QLatin1String(kind)) return p.toObject();
    return {};
}

// Message and hint are searched as one text, so a test need not know which of the two holds the
// words it expects. The space keeps the last word of one from running into the first of the other.
QString textOf(const QJsonObject& problem) {
    return problem["message"].toString() + ' ' + problem["hint"].toString();
}

} // namespace

TEST(Checker, JsonOfAGoodBankFoundByTheDefaultName) {
    NEEDS_WINDOWS();
    TempDir dir;
    dir.Write("tests.DAT", WorkedExample);
    copyDemoPictures(dir);
    const Output run = check(dir.Path().string(), {"--json"});
    EXPECT_EQ(run.status, 0) << run.out;
    const QJsonObject o = jsonOf(run);
    QStringList keys = o.keys();
    keys.sort();
    // The full list of fields, so that one added to or dropped from the report fails here and not
    // in a program that reads it.
    EXPECT_EQ(keys, (QStringList{"error", "file", "pictures", "problems", "questionCount",
                                 "questions", "warnings"}));
    EXPECT_EQ(o["problems"].toArray(), QJsonArray());
    EXPECT_EQ(o["pictures"].toArray().size(), 10);
#ifdef _WIN32
    EXPECT_EQ(o["file"].toString(), "Tests.dat"); // found by the name asked for
#else
    EXPECT_EQ(o["file"].toString(), "tests.DAT");
#endif
    EXPECT_EQ(o["questionCount"].toInt(), 2);
    // True for a JSON null alone: a missing field is undefined, not null, so the report has to
    // state that there was no error.
    EXPECT_TRUE(o["error"].isNull());
    EXPECT_EQ(o["warnings"].toArray(), QJsonArray());
    const QJsonArray questions = o["questions"].toArray();
    ASSERT_EQ(questions.size(), 2);
    const QJsonObject q1 = questions[0].toObject(), q2 = questions[1].toObject();
    EXPECT_EQ(q1.keys(), (QStringList{"answers", "count", "question"}));
    EXPECT_EQ(q1["question"].toString(), u("Какого цвета снег?"));
    EXPECT_EQ(q1["count"].toInt(), 3);
    // The order counts: the first answer in the file is the right one, as the readable report
    // marks it.
    EXPECT_EQ(q1["answers"].toArray(), (QJsonArray{u("Белого"), u("Чёрного"), u("Зелёного")}));
    EXPECT_EQ(q2["question"].toString(), u("Сколько дней в неделе?"));
    EXPECT_EQ(q2["count"].toInt(), 2);
    EXPECT_EQ(q2["answers"].toArray(), (QJsonArray{u("Семь"), u("Пять")}));
}

// In the first case 3 questions are announced and one block follows. Question 2 then begins at the
// end of the file with an empty text, and its empty count line stops the load. So two questions
// are reported, the second without answers, while questionCount stays at the announced 3.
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
        // ASSERT leaves the whole test, not just this case: the checks below look at the last
        // question, which has to exist.
        ASSERT_EQ(questions.size(), c.questionsRead);
        // A null pointer means that no question was begun; an empty string means that one was
        // begun and its text is empty. The first case needs the difference.
        if (c.begun) {
            const QJsonObject last = questions.last().toObject();
            EXPECT_EQ(last["question"].toString(), u(c.begun));
            // Neither the count that was refused nor any answer shows up: in the second case the 9
            // of question 2 is in the error text alone.
            EXPECT_EQ(last["count"].toInt(), 0);
            EXPECT_EQ(last["answers"].toArray(), QJsonArray());
        }
    }
}

// A pipe or a device in the bank's place is refused at once instead of
// blocking or reading for ever.
#ifndef _WIN32
TEST(Checker, PipesAndDevicesAreRefused) {
    TempDir dir;
    // Nobody opens the other end of this pipe, so a plain open for reading would wait without end
    // and hang the test run.
    const std::string fifo = (dir.Path() / "Tests.dat").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string zero = (dir.Path() / "zero.dat").string();
    // The device is reached through a link, so the refusal has to rest on what the name leads to,
    // not on the link itself.
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const std::string& file : {fifo, zero}) {
        SCOPED_TRACE(file);
        const Output run = check(dir.Path().string(), {"--json", file});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(jsonOf(run)["error"].toString(), "File access denied");
    }
}
#endif

// The report keeps its shape when there is nothing to read: "file" holds the name that was looked
// for, and "questions" is an empty array rather than a missing field.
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
        // A bank may draw several warnings, so the expected words are sought in each of them
        // instead of at a fixed place.
        bool found = false;
        for (const auto& w : o["warnings"].toArray())
            found = found || w.toString().contains(u(c.inWarning));
        EXPECT_TRUE(found) << QJsonDocument(o).toJson().toStdString();
    }
}

TEST(Checker, ReadableReportMarksTheRightAnswerAndWhereReadingStopped) {
    TempDir dir;
    dir.Write("Tests.dat", WorkedExample);
    // Naming the file checks the bank alone: the folder has no pictures, yet the status is 0. The
    // same folder content checked without an argument gives 1 in
    // FolderWithOnlyTheBankNamesEveryMissingPicture.
    Output run = check(dir.Path().string(), {"Tests.dat"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("1. Какого цвета снег?\n   + Белого   (верный ответ)\n   - Чёрного\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("2 вопроса"), std::string::npos) << run.out;

    // The count line of question 2, line 8 of the file, is empty.
    dir.Write("Tests.dat", crlf({"2", "Q1", "2", "a", "b", "", "Q2", "", "x", "y", ""}));
    run = check(dir.Path().string(), {"Tests.dat"});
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
    // A lower bound, so the demo may gain questions without a change here; the next check but one
    // ties the number announced to the number read.
    EXPECT_GE(o["questionCount"].toInt(), 10);
    EXPECT_EQ(o["questions"].toArray().size(), o["questionCount"].toInt());
}

TEST(Checker, WrongCommandLines) {
    TempDir dir;
    // An unknown option, two files at once, and an unknown option after a known one.
    const std::vector<std::string> cases[] = {{"--jsn"}, {"a.dat", "b.dat"}, {"--json", "-x"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        const Output run = check(dir.Path().string(), args);
        EXPECT_EQ(run.status, 2);
        // Standard output stays empty, so a caller that parses it cannot mistake a wrong call for
        // a report.
        EXPECT_EQ(run.out, "");
    }
}

// Faults a pupil would see in a bank that loads: the kind, where it is, and
// the exit status 3 (0 for a note).
TEST(Checker, ProblemsAPupilWouldSee) {
    const std::string longQuestion =
        "Прочитайте отрывок внимательно: «Мороз и солнце; день чудесный! Ещё ты дремлешь, друг "
        "прелестный — пора, красавица, проснись». Кто автор этого стихотворения и как оно "
        "называется?";
    // In the wrap cases the count is taken modulo 256: 257 becomes 1 and 258 becomes 2, which is
    // just what each file holds. Such a bank therefore loads, and the wrong number has to be
    // reported as a problem instead of an error.
    const struct {
        const char* name;
        // The NUL is added as a string of one character, because a literal handed over as a C
        // string would end at it.
        std::string bytes;
        const char* kind;
        long line, column;
        int status;
    } cases[] = {
        // clang-format off
        {"saved as UTF-8", "1\r\nКакого цвета снег?\r\n2\r\nБелого\r\nЧёрного\r\n\r\n", "utf8", 2, 1, 3},
        {"question too long", crlf({"1", longQuestion.c_str(), "2", "a", "b", ""}), "fit", 2, 0, 3},
        {"lone ampersand", crlf({"1", "Rock & roll?", "2", "a", "b", ""}), "ampersand", 2, 6, 3},
        {"count that wraps", crlf({"257", "Q", "2", "a", "b", ""}), "wrap", 1, 1, 3},
        {"answer count that wraps", crlf({"1", "Q", "258", "a", "b", ""}), "wrap", 3, 1, 3},
        {"NUL in an answer", "1\r\nQ\r\n2\r\na" + std::string(1, '\0') + "b\r\nc\r\n\r\n", "control", 4, 2, 3},
        {"empty answer", crlf({"1", "Q", "2", "a", "", ""}), "empty", 5, 0, 3},
        {"text after the last question", crlf({"1", "Q", "2", "a", "b", "", "Q2", "2"}), "unread", 7, 0, 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whether a text fits has to be measured, which takes the windows; the other cases hold in
        // both builds.
        if (!WithWindows && std::string(c.kind) == "fit") continue;
        TempDir dir;
        const Output run = check(dir.Path().string(), {"--json", dir.Write("bank.dat", c.bytes)});
        EXPECT_EQ(run.status, c.status);
        const QJsonObject o = jsonOf(run);
        // The bank loads in each of these cases: what is wrong stands in "problems" and leaves
        // "error" null.
        EXPECT_TRUE(o["error"].isNull());
        const QJsonObject p = problemOf(o, c.kind);
        ASSERT_FALSE(p.isEmpty()) << run.out;
        EXPECT_EQ(p["line"].toInt(), c.line);
        EXPECT_EQ(p["column"].toInt(), c.column);
        EXPECT_FALSE(p["hint"].toString().isEmpty());
    }
}

TEST(Checker, CutTextsNameWhatIsLost) {
    NEEDS_WINDOWS();
    TempDir dir;
    // One answer, too long for its line.
    const char* const longAnswer =
        "Александр Сергеевич Пушкин, стихотворение «Зимнее утро», написанное в "
        "1829 году в Павловском";
    // No --json here: the readable report has to name the line, the question and the answer, and
    // below also the word the pupil would not see. The answer is the fourth line, after the number
    // of questions, the question and its count.
    const Output run = check(dir.Path().string(),
                             {dir.Write("bank.dat", crlf({"1", "Q", "2", longAnswer, "b", ""}))});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.out.find("Строка 4: Вопрос 1, ответ 1 не помещается"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("«Павловском» не будет видно"), std::string::npos) << run.out;
}

// Every error the loader raises, explained at the line where the slip is.
TEST(Checker, LoaderErrorsPointAtTheSlip) {
    const struct {
        const char* name;
        // The banks announcing 0 and 100 questions stand on either side of what is accepted;
        // ReportsTextsAsTheyAreReadWithoutHoldingTheBank reads one with 99, the most allowed.
        std::string bytes;
        const char* kind;
        long line;             // of the slip
        const char* explained; // part of the message or the hint
    } cases[] = {
        // clang-format off
        {"byte-order mark", Bom + crlf({"1", "Q", "2", "a", "b", ""}), "bom", 1, "ANSI"},
        {"words for the number", crlf({"два", "Q", "2", "a", "b", ""}), "number", 1, "число вопросов"},
        {"blank after the count", crlf({"1", "Q", "2 ", "a", "b", ""}), "blank-after-count", 3, "столбец 2"},
        {"tab before the count", crlf({"1", "Q", "\t2", "a", "b", ""}), "blank-after-count", 3, "табуляции"},
        {"missing separator", crlf({"2", "Q1", "2", "a", "b", "Q2", "2", "x", "y", ""}), "missing-separator", 6, "Вставьте пустую строку перед строкой 6"},
        {"blank line after the number", crlf({"1", "", "Q", "2", "a", "b", ""}), "extra-blank", 2, "Строка 2 пустая и лишняя"},
        {"two blank lines between questions", crlf({"2", "Q1", "2", "a", "b", "", "", "Q2", "2", "x", "y", ""}), "extra-blank", 7, "Строка 7 пустая"},
        {"blank line before the count", crlf({"1", "Q", "", "2", "a", "b", ""}), "extra-blank", 3, "Строка 3 пустая"},
        {"more answers than the count", crlf({"2", "Q1", "2", "a", "b", "c", "", "Q2", "2", "x", "y", ""}), "answers-more", 3, "строка 6"},
        {"fewer answers than the count", crlf({"2", "Q1", "3", "a", "b", "", "Q2", "2", "x", "y", ""}), "answers-fewer", 3, "пустая строка 6"},
        {"LF line ends", "1\nQ\n2\na\nb\n\n", "lf", 1, "LF"},
        {"more questions announced", crlf({"13", "Q", "2", "a", "b", ""}), "too-few", 1, "в файле только 1 вопрос"},
        {"five answers", crlf({"1", "Q", "5", "a", "b", "c", "d", "e", ""}), "answer-count", 3, "2, 3 или 4"},
        {"no question", crlf({"0"}), "question-count", 1, "нет ни одного"},
        {"a hundred questions", crlf({"100", "Q", "2", "a", "b", ""}), "question-count", 1, "99"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Output run = check(dir.Path().string(), {"--json", dir.Write("bank.dat", c.bytes)});
        EXPECT_EQ(run.status, 1);
        const QJsonObject o = jsonOf(run);
        // Unlike the problems of a bank that loads, these come with the program's own error text;
        // the problem found below explains that error.
        EXPECT_FALSE(o["error"].isNull());
        const QJsonObject p = problemOf(o, c.kind);
        ASSERT_FALSE(p.isEmpty()) << run.out;
        // The line where the file has to be changed, which may lie before the one where the loader
        // gave up. The report goes along in the failure message because it shows both.
        EXPECT_EQ(p["line"].toInt(), c.line) << run.out;
        EXPECT_TRUE(textOf(p).contains(u(c.explained))) << textOf(p).toStdString();
    }
}

TEST(Checker, ReadableReportExplainsTheErrorNextToTheProgramsText) {
    TempDir dir;
    dir.Write("Tests.dat", crlf({"2", "Q1", "2", "a", "b", "Q2", "2", "x", "y", ""}));
    const Output run = check(dir.Path().string(), {"Tests.dat"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Ошибка: программа покажет сообщение «'x' is not a valid integer "
                           "value.»"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("* Строка 6: В строке 8 программа ждёт число ответов вопроса 2, а там "
                           "стоит «x»."),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Итог: программа покажет ошибку"), std::string::npos) << run.out;
}

TEST(Checker, QuizFolderPictures) {
    NEEDS_WINDOWS();
    // A third answer puts the letter C into play; with two answers its pictures are not needed.
    // The same missing Cp.jpg is thus an error for one bank and harmless for the other.
    const std::string threeAnswers = crlf({"1", "Q", "3", "a", "b", "c", ""});
    const std::string twoAnswers = crlf({"1", "Q", "2", "a", "b", ""});
    const struct {
        const char* name;
        std::string bank;
        const char* missing; // removed from the demo's pictures
        const char* broken;  // replaced by bytes that are no JPEG
        int status;
        const char* shown; // part of that picture's message
    } cases[] = {
        // clang-format off
        {"all there", threeAnswers, nullptr, nullptr, 0, "50 × 50"},
        {"release look of C missing", threeAnswers, "Cp.jpg", nullptr, 1, "«Cannot open file Cp.jpg.» при каждом отпускании буквы C"},
        {"C never pressed", twoAnswers, "Cp.jpg", nullptr, 0, "не нужна"},
        {"corner picture broken", twoAnswers, nullptr, "12.jpg", 1, "JPEG error"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copyDemoPictures(dir);
        dir.Write("Tests.dat", c.bank);
        // The picture whose entry is judged: the missing one, else the broken one, else Cp.jpg,
        // whose size the case with nothing wrong expects to see.
        const char* name = c.missing ? c.missing : c.broken ? c.broken : "Cp.jpg";
        if (c.missing) std::filesystem::remove(dir.Path() / c.missing);
        // Overwrites the copy made above, so the file is there under its right name and fails for
        // its content alone.
        if (c.broken) dir.Write(c.broken, "not a picture");
        // Without a file name the checker takes the folder as a quiz and looks at its pictures
        // too.
        const Output run = check(dir.Path().string(), {"--json"});
        EXPECT_EQ(run.status, c.status);
        bool found = false;
        for (const auto& v : jsonOf(run)["pictures"].toArray()) {
            const QJsonObject p = v.toObject();
            if (p["name"].toString() != QLatin1String(name)) continue;
            found = true;
            // "ok" speaks of the file itself, not of whether the quiz needs it: with C never
            // pressed the missing Cp.jpg is not ok, and the status is still 0.
            EXPECT_EQ(p["ok"].toBool(), !c.missing && !c.broken);
            EXPECT_TRUE(p["message"].toString().contains(u(c.shown))) << run.out;
        }
        // Without this a report that left the picture out would pass, since the checks inside the
        // loop would not run.
        EXPECT_TRUE(found) << run.out;
    }
}

TEST(Checker, FolderWithOnlyTheBankNamesEveryMissingPicture) {
    NEEDS_WINDOWS();
    TempDir dir;
    dir.Write("Tests.dat", WorkedExample);
    const Output run = check(dir.Path().string(), {});
    EXPECT_EQ(run.status, 1);
    // Each name is looked for, so the checker has to go on after the first missing picture instead
    // of stopping there.
    for (const char* name : PictureNames)
        EXPECT_NE(run.out.find(std::string("«Cannot open file ") + name + ".»"), std::string::npos)
            << name << "\n"
            << run.out;
    // A folder given by name is checked the same way.
    TempDir elsewhere;
    // The checker runs in an empty folder here, so the bank and the pictures have to be looked up
    // in the folder named, not in the one it was started from.
    EXPECT_EQ(check(elsewhere.Path().string(), {dir.Path().string()}).status, 1);
    EXPECT_EQ(check(elsewhere.Path().string(), {DemoDir.string()}).status, 0);
}

// A small background leaves grey margins: the quiz runs, the pupil sees it.
TEST(Checker, SmallBackgroundIsAFault) {
    NEEDS_WINDOWS();
    TempDir dir;
    copyDemoPictures(dir);
    // 12.jpg is a good JPEG of 80 × 120 pixels, so the background loads and is merely too small:
    // status 3, where a broken picture gives 1. overwrite_existing is needed because the real
    // background has just been copied there.
    std::filesystem::copy_file(DemoDir / "12.jpg", dir.Path() / "Backgrnd.jpg",
                               std::filesystem::copy_options::overwrite_existing);
    dir.Write("Tests.dat", WorkedExample);
    const Output run = check(dir.Path().string(), {});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.out.find("Backgrnd.jpg: 80 × 120 точек — меньше окна"), std::string::npos)
        << run.out;
}

#ifndef _WIN32
// The peak memory of a process as rusage tells it.
// Peak memory of the checker on a bank file, in kilobytes.
long peakMemoryOfCheck(const std::string& folder, const std::string& file) {
    // A process of its own for each measurement, started directly instead of through RunTool, so
    // that its resource usage can be collected when it ends.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // _exit and not exit: the child is a copy of the test program and must not run its exit
        // handlers or write out its buffered output a second time. 127 is the shell's usual status
        // for a command that could not be run.
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        // The report is thrown away; a pipe would have to be emptied while the checker runs, or a
        // long report would block it.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(VIKTORIKS_CHECK, VIKTORIKS_CHECK, file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // wait4 gives the usage of this one child. getrusage with RUSAGE_CHILDREN gives the largest
    // peak among the children waited for so far, so a big run would hide the small ones after it.
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    // Linux counts this in kilobytes, the unit the limits in the tests below are written in.
    return usage.ru_maxrss;
}

// The checker holds one line at a time beyond what the loader stores: a bank
// with a quarter of a gigabyte after its last question costs no more memory
// than a small one.
TEST(Checker, StreamsLargeFiles) {
    TempDir dir;
    const std::string small = dir.Write("small.dat", WorkedExample);
    const std::string big = dir / "big.dat";
    {
        // 1024 lines of 1002 bytes make a block, and 256 blocks come to 262,668,288 bytes. The
        // inner scope closes the stream, so the last buffered bytes are in the file before the
        // checker opens it.
        std::ofstream out(big, std::ios::binary);
        out << WorkedExample;
        const std::string line = std::string(1000, 'x') + "\r\n";
        std::string block;
        for (int i = 0; i < 1024; ++i)
            block += line;
        for (int i = 0; i < 256; ++i)
            out << block;
        // A write that failed, on a full disk for instance, would leave a short file whose low
        // memory use proves nothing.
        ASSERT_TRUE(out.good());
    }
    const long base = peakMemoryOfCheck(dir.Path().string(), small);
    const long large = peakMemoryOfCheck(dir.Path().string(), big);
    // The difference takes out what the program and its libraries need for any bank. The 20 MB
    // allowed are under a tenth of the file, so holding the unread rest in memory would fail.
    EXPECT_LT(large - base, 20 * 1024) << base << " kB for a small bank, " << large << " kB";
    const Output run = check(dir.Path().string(), {"--json", big});
    EXPECT_EQ(run.status, 0);
    // The worked example fills 12 lines: the number of questions, six lines for the question with
    // three answers and five for the one with two, each with its closing blank line. The long
    // lines start at 13.
    EXPECT_EQ(problemOf(jsonOf(run), "unread")["line"].toInt(), 13);
}

// Each question's texts go into the report as soon as the loader has read
// them and are then let go: a bank of 99 questions of long texts costs little
// more memory than a small one, and the report still holds every text whole.
TEST(Checker, ReportsTextsAsTheyAreReadWithoutHoldingTheBank) {
    TempDir dir;
    const std::string small = dir.Write("small.dat", WorkedExample);
    // Far below the 1 MiB at which a line is refused, so the bank loads; the bulk comes from 495
    // such texts.
    constexpr std::size_t Length = std::size_t{48} * 1024;
    const std::string text(Length, '\xE0'); // "а", 48 KB: 24 MB in all
    std::string bank = "99\r\n";
    for (int i = 1; i <= 99; ++i) {
        // The number in front makes the texts of one question differ from those of the next, so a
        // text reported in the wrong place would show.
        bank += std::to_string(i) + text + "\r\n4\r\n";
        for (int k = 1; k <= 4; ++k)
            bank += std::to_string(k) + text + "\r\n";
        bank += "\r\n";
    }
    const std::string big = dir.Write("big.dat", bank);
    const long base = peakMemoryOfCheck(dir.Path().string(), small);
    const long large = peakMemoryOfCheck(dir.Path().string(), big);
    // A third of the 24 MB of text, so a checker that kept the texts until the end would go over
    // it. Both figures come from runs with the readable report; the JSON report is checked for its
    // content below.
    EXPECT_LT(large - base, 8 * 1024) << base << " kB for a small bank, " << large << " kB";
    const QJsonObject o = jsonOf(check(dir.Path().string(), {"--json", big}));
    const QJsonArray questions = o["questions"].toArray();
    ASSERT_EQ(questions.size(), 99);
    const QJsonObject last = questions[98].toObject();
    // One byte per letter in the file becomes U+0430 in the report. Comparing the full length
    // shows that a long text is neither cut nor shortened; the last question is the one a checker
    // that lets texts go too early would lose.
    EXPECT_EQ(last["question"].toString(),
              "99" + QString(static_cast<qsizetype>(Length), QChar(0x0430)));
    EXPECT_EQ(last["answers"].toArray()[3].toString(),
              "4" + QString(static_cast<qsizetype>(Length), QChar(0x0430)));
}
#endif

TEST(Checker, HelpAndVersion) {
    TempDir dir;
    const Output help = check(dir.Path().string(), {"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match at the very start alone, so this asks whether the output
    // begins with the usage line.
    EXPECT_EQ(help.out.rfind("Использование: viktoriks-check", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--json"), std::string::npos);
    const Output version = check(dir.Path().string(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out,
              std::string("viktoriks-check ") + VIKTORIKS_VERSION + "\n" + vcl::kLicenceText);
}

// The open fails: the program's text and what to do about it.
TEST(Checker, OpenErrorsAreExplained) {
    const struct {
        const char* name;
        // Sets up the folder before the run; a lambda without captures converts to this plain
        // function pointer.
        void (*prepare)(const TempDir& dir);
        const char* error;
        const char* explained;
    } cases[] = {
        // clang-format off
        {"no bank", [](const TempDir&) {}, "File not found", "Tests.dat"},
        {"a folder in its place", [](const TempDir& d) { std::filesystem::create_directory(d.Path() / "Tests.dat"); }, "File access denied", "не обычный файл"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.prepare(dir);
        // No file is named, so the checker looks for Tests.dat itself, and in the second case
        // finds a folder of that name.
        const QJsonObject o = jsonOf(check(dir.Path().string(), {"--json"}));
        EXPECT_EQ(o["error"].toString(), QLatin1String(c.error));
        EXPECT_TRUE(textOf(problemOf(o, "open")).contains(u(c.explained)))
            << QJsonDocument(o).toJson().toStdString();
    }

    // Another program's lock on the bank stops the quiz no more than the check.
    TempDir dir;
    const std::string bank = dir.Write("Tests.dat", WorkedExample);
#ifdef _WIN32
    // Open for writing and shared with nobody, as an editor holds it.
    HANDLE held = ::CreateFileW(PathOf(bank).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the handle nothing holds the file, and the run would show nothing about locks.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Output run = check(dir.Path().string(), {"--json", "Tests.dat"});
    ::CloseHandle(held);
#else
    const int fd = ::open(bank.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // flock is advisory: it holds back programs that ask for the lock, not ones that just open and
    // read. It belongs to this descriptor, which therefore stays open until the checker has ended.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const Output run = check(dir.Path().string(), {"--json", "Tests.dat"});
    ::close(fd);
#endif
#ifdef _WIN32
    // There Windows itself keeps a second opener out: the sharing violation, explained.
    EXPECT_EQ(run.status, 1);
    const QJsonObject o = jsonOf(run);
    EXPECT_EQ(o["error"].toString(), "I/O error 32");
    EXPECT_TRUE(textOf(problemOf(o, "open")).contains(u("Закройте редактор"))) << run.out;
#else
    EXPECT_EQ(run.status, 0) << run.out;
#endif
}

// Files whose names differ from the program's only in letter case are all
// named, with the fix: the program opens its names exactly. (Windows names
// ignore letter case: there a folder cannot hold such twins.)
#ifndef _WIN32
TEST(Checker, NamesThatDifferOnlyInLetterCase) {
    const struct {
        const char* name;
        // The pictures get the bank's bytes as well, since their names are what counts here; as
        // pictures they cannot be read.
        std::vector<const char*> files; // each gets the worked example
        // With the windows the pictures, missing or unreadable, already give 1, which outranks the
        // 3 for a twin. Without them the twin alone decides: 3, or 0 for the single bank. The
        // first case gives 1 in both builds, because the program takes neither file.
        int status;
        // Parts of the message or hint; an empty list means that no letter-case problem may be
        // reported. The names are expected in byte order, capitals first, whatever order the files
        // were created in.
        std::vector<const char*> said;
    } cases[] = {
        // clang-format off
        {"two banks, neither named right", {"TESTS.DAT", "tests.dat"}, 1, {"«TESTS.DAT», «tests.dat»", "не возьмёт ни одного из них", "переименуйте его в «Tests.dat»"}},
        {"one bank in small letters, found as the program finds it", {"tests.dat"}, WithWindows ? 1 : 0, {}},
        {"the right one and a twin", {"Tests.dat", "TESTS.DAT"}, WithWindows ? 1 : 3, {"«TESTS.DAT», «Tests.dat»", "Оставьте «Tests.dat», а «TESTS.DAT» удалите"}},
        {"three pictures", {"Tests.dat", "ba.jpg", "BA.JPG", "Ba.jpg"}, WithWindows ? 1 : 3, {"3 файла", "«BA.JPG», «Ba.jpg», «ba.jpg»", "Оставьте «ba.jpg», а «BA.JPG», «Ba.jpg» удалите"}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* f : c.files)
            dir.Write(f, WorkedExample);
        const Output run = check(dir.Path().string(), {"--json"});
        EXPECT_EQ(run.status, c.status) << run.out;
        const QJsonObject problem = problemOf(jsonOf(run), "letter-case");
        EXPECT_EQ(problem.isEmpty(), c.said.empty()) << run.out;
        const QString text = textOf(problem);
        for (const char* part : c.said)
            EXPECT_TRUE(text.contains(u(part))) << part << "\n" << text.toStdString();
    }
}
#endif

// A quoted excerpt of a UTF-8 text ends between letters, never inside one.
TEST(Checker, ExcerptsEndBetweenLetters) {
    // The second text puts a two-byte letter and a one-byte blank in front. That shifts the rest
    // by 3 bytes, an odd number, so a cut at the same byte meets the two-byte letters differently
    // in the two texts.
    for (const char* question : {"Какая самая длинная река в Европе и в Азии вместе?",
                                 "Ж Какая самая длинная река в Европе и в Азии вместе?"}) {
        SCOPED_TRACE(question);
        TempDir dir;
        dir.Write("utf8.dat", "1\r\n" + std::string(question) + "\r\n2\r\n" +
                                  u("Лена").toStdString() + "\r\nb\r\n\r\n");
        const QString text =
            textOf(problemOf(jsonOf(check(dir.Path().string(), {"--json", "utf8.dat"})), "utf8"));
        // Makes sure there is an excerpt at all; without one the next check would pass for
        // nothing.
        EXPECT_TRUE(text.contains(u("вместо «"))) << text.toStdString();
        // Half a letter is not valid UTF-8 and would turn into U+FFFD when decoded.
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << text.toStdString();
    }
}
