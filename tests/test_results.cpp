// SPDX-License-Identifier: GPL-3.0-or-later
// viktoriks-results on a class of 25 written as the journal writes it, with
// damaged files among them: the terminal table sorted by name, the filters,
// the CSV read back by Python's csv module with the ";" dialect, and the
// class report rendered by headless Chromium (screenshot and one printed
// page) and printed to PDF by the tool itself.
#include "class_records.h"
#include "tempdir.h"
#include "tool_run.h"

#include <QDate>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Binary mode keeps the byte-order mark and line ends as written. A file that cannot be opened
// gives an empty string, so the failure shows in the callers' checks of the content.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Counts page objects in the raw bytes. The look-ahead drops "/Type /Pages", the node that holds
// the page tree, so one page gives 1. Latin-1 turns each byte into one character, so binary
// streams pass through; page objects inside compressed streams would not be seen.
int Pages(const std::string& pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

// A damaged file and what the viewer says of it.
struct Damaged {
    const char* file;
    std::string bytes;
    const char* reason;
};

// Each test gets a new folder holding 27 good records, six damaged ones and two files that are no
// records. The vector keeps the good ones in the order written: 0 to 24 the class, 25 the math
// quiz, 26 the pupil who stopped.
class ClassOf25 : public ::testing::Test {
protected:
    TempDir folder;
    std::vector<JournalRecord> records;
    std::vector<Damaged> damaged;

    void SetUp() override {
        // A fixed seed gives the same class on each run, so the expectations below can be fixed
        // too.
        std::mt19937 random(2026);
        for (int i = 0; i < 25; ++i) {
            records.push_back(ClassRecord(i, random));
            folder.Write(RecordFileName(records.back(), 1000 + i), RecordJson(records.back()));
        }
        // One pupil of another quiz, one who was stopped halfway.
        JournalRecord other = ClassRecord(25, random, "math");
        folder.Write(RecordFileName(other, 2000), RecordJson(other));
        JournalRecord stopped = ClassRecord(26, random);
        stopped.Finished = false;
        stopped.Answers.resize(5);
        stopped.Grade = 0;
        folder.Write(RecordFileName(stopped, 2001), RecordJson(stopped));
        records.push_back(other);
        records.push_back(stopped);

        const std::string good = RecordJson(records[0]);
        std::string version7 = good;
        // 12 is the length of "version": 1 with its quotes, and 11 below that of "percent": with
        // its space. If the writer's spacing changed, find would give npos and replace would
        // throw, failing SetUp instead of writing an undamaged file.
        version7.replace(version7.find("\"version\": 1"), 12, "\"version\": 7");
        std::string badPercent = good;
        // The text stays valid JSON: "percent": 80 becomes "percent": "x", "p": 80, so the wrong
        // type of one field is the sole damage.
        badPercent.replace(badPercent.find("\"percent\": "), 11, "\"percent\": \"x\", \"p\": ");
        damaged = {{"cut.json", good.substr(0, good.size() / 2), "запись оборвана"},
                   {"garbage.json", "\x01\x02 not json", "не JSON"},
                   {"empty.json", "", "пустой файл"},
                   {"future.json", version7, "неизвестная версия записи 7"},
                   {"wrong.json", badPercent, "поле percent отсутствует или неверно"},
                   {"other.json", "{\"hello\": 1}", "не запись результата Викторикса"}};
        for (const Damaged& d : damaged)
            folder.Write(d.file, d.bytes);
        // Neither this file nor notes.txt may be counted among the skipped files, whose number
        // stays at 6.
        folder.Write(".pc-01_pupil.json.123.tmp", good.substr(0, 10)); // a write under way
        folder.Write("notes.txt", "not a record");
    }

    ToolRun Results(std::vector<std::string> args) {
        args.push_back(folder.Path().string());
        return RunTool(VIKTORIKS_RESULTS, folder.Path().string(), args);
    }
};

TEST_F(ClassOf25, TheTableListsEveryPupilByNameAndTheSkippedFilesWithTheirReasons) {
    const ToolRun run = Results({});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // A header, 27 rows and at least one closing line; stopping here keeps lines[i] in range
    // below.
    ASSERT_GE(lines.size(), 29u) << run.out;
    EXPECT_EQ(lines[0].substr(0, lines[0].find(' ')), "Ученик") << lines[0];
    // Rows: 27 records, sorted by the pupil's name.
    std::vector<std::string> names;
    for (const JournalRecord& r : records)
        names.push_back(r.FullName);
    std::vector<std::string> shown;
    for (std::size_t i = 1; i <= records.size(); ++i) {
        // The record of a row is found by the name the line starts with, so the names must be
        // distinct and none may begin another, or the row is compared with the wrong record.
        const auto it = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
            return lines[i].rfind(n, 0) == 0;
        });
        ASSERT_NE(it, names.end()) << "row " << i << ": " << lines[i];
        shown.push_back(*it);
        const JournalRecord& r = records[static_cast<std::size_t>(it - names.begin())];
        // The expected cells are rebuilt from the record: a start of "2026-12-15T08:05:00+03:00"
        // gives "2026-12-15 08:05". The two spaces after the percentage keep 7 from matching the
        // start of 75.
        for (const std::string& cell :
             {r.Host, r.Quiz, r.StartedLocal.substr(0, 10) + " " + r.StartedLocal.substr(11, 5),
              std::to_string(r.RightCount) + "/" + std::to_string(r.QuestionCount),
              std::to_string(r.Percent) + "  ",
              r.Finished ? std::to_string(r.Grade) : std::string("не закончен")})
            EXPECT_NE(lines[i].find(cell), std::string::npos) << lines[i] << " lacks " << cell;
    }
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << ::testing::PrintToString(shown);
    EXPECT_NE(run.out.find("Записей: 27"), std::string::npos);
    EXPECT_NE(run.out.find("Пропущено файлов: 6"), std::string::npos) << run.out;
    for (const Damaged& d : damaged)
        EXPECT_NE(run.out.find(std::string(d.file) + ": " + d.reason), std::string::npos)
            << d.file << " in\n"
            << run.out;
}

struct FilterCase {
    const char* name;
    std::vector<std::string> args;
    int rows;
};

class Filters : public ClassOf25, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filters, KeepOnlyTheRecordsAsked) {
    const ToolRun run = Results(GetParam().args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The line end belongs to the search: without it an expected 2 would also be found in "26".
    EXPECT_NE(run.out.find("Записей: " + std::to_string(GetParam().rows) + "\n"), std::string::npos)
        << run.out;
}

// Of the 27 records one is math, leaving 26 for geo, the stopped pupil included. A path with a
// trailing slash selects the quiz as its last part does. Three geo records start before
// 2026-12-15, hence 24 and 23. An empty result still ends with status 0.
INSTANTIATE_TEST_SUITE_P(
    Viewer, Filters,
    ::testing::Values(FilterCase{"quiz", {"--quiz", "math"}, 1},
                      FilterCase{"quiz_folder", {"--quiz", "/srv/quizzes/geo/"}, 26},
                      FilterCase{"since", {"--since", "2026-12-15"}, 24},
                      FilterCase{"since_and_quiz", {"--since", "2026-12-15", "--quiz", "geo"}, 23},
                      FilterCase{"since_later", {"--since", "2027-01-01"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClassOf25, TodayMeansTheLocalDateOfTheStart) {
    JournalRecord now = records[0];
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Half past midnight at +03:00 is 21:30 of the day before in UTC, so a date converted to UTC
    // would miss this record.
    now.StartedLocal = today.toStdString() + "T00:30:00+03:00";
    folder.Write("today.json", RecordJson(now));
    const ToolRun run = Results({"--today"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Записей: 1\n"), std::string::npos) << run.out;
}

TEST_F(ClassOf25, WrongUseIsRefusedWithTheReason) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--since", "25.12.2026"},
                                                 {"--since", "2026-12-15", "--today"},
                                                 {"--bogus"}}) {
        const ToolRun run = Results(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_NE(run.err.find("viktoriks-results"), std::string::npos) << run.err;
    }
    // Calls RunTool directly, since Results would add the existing folder. A missing folder gives
    // status 1, apart from the 2 of wrong arguments.
    const ToolRun missing =
        RunTool(VIKTORIKS_RESULTS, folder.Path().string(), {(folder / "no-such-folder")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("нет папки"), std::string::npos) << missing.err;
}

TEST_F(ClassOf25, TheCsvOpensWithTheSemicolonDialect) {
    const std::string csv = folder / "class.csv";
    ASSERT_EQ(Results({"--csv", csv}).status, 0);
    const std::string bytes = ReadAll(csv);
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
    // Read back as a spreadsheet would: Python's csv module, ";" between
    // fields, the mark taken off by the utf-8-sig codec.
    QProcess python;
    // newline='' leaves line breaks to the csv module, and json.dumps writes non-ASCII letters as
    // escapes, so the result does not depend on the encoding of Python's standard output.
    python.start("python3", {"-c",
                             "import csv, json, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                             "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n",
                             QString::fromStdString(csv)});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), 28) << "a header and 27 records";
    const QJsonArray header = rows[0].toArray();
    EXPECT_EQ(header[0].toString(), QString::fromUtf8("Ученик"));
    EXPECT_EQ(header[1].toString(), QString::fromUtf8("Логин"));
    for (int i = 1; i < rows.size(); ++i) {
        const QJsonArray row = rows[i].toArray();
        // A field with an unquoted ";" would add a column and shift the ones read by number below.
        ASSERT_EQ(row.size(), header.size()) << "row " << i;
        const auto it = std::find_if(records.begin(), records.end(), [&](const JournalRecord& r) {
            return r.Login == row[1].toString().toStdString();
        });
        ASSERT_NE(it, records.end()) << row[1].toString().toStdString();
        EXPECT_EQ(row[0].toString().toStdString(), it->FullName);
        EXPECT_EQ(row[2].toString().toStdString(), it->Host);
        EXPECT_EQ(row[7].toString().toInt(), it->Percent);
        EXPECT_EQ(row[8].toString().toStdString(),
                  it->Finished ? std::to_string(it->Grade) : "не закончен");
    }
}

// Headless Chromium on a file, as a teacher's browser shows and prints it.
int Chromium(const TempDir& dir, const QStringList& what, const std::string& html) {
    // A profile folder under dir keeps the run apart from the user's own browser and goes away
    // with the TempDir.
    QStringList args = {"--headless",
                        "--disable-gpu",
                        "--no-first-run",
                        "--disable-background-networking",
                        "--disable-component-update",
                        "--disable-sync",
                        "--user-data-dir=" + QString::fromStdString(dir / "profile")};
    if (::geteuid() == 0) args << "--no-sandbox"; // Chromium's sandbox refuses to run as root
    args << what << QString::fromStdString("file://" + html);
    QProcess chromium;
    chromium.start("chromium", args);
    // False covers both a timeout of two minutes and a browser that did not start; the callers
    // then see -1 instead of 0. Waiting after the kill lets the process end before its profile
    // folder is removed.
    if (!chromium.waitForFinished(120000)) {
        chromium.kill();
        chromium.waitForFinished();
        return -1;
    }
    return chromium.exitCode();
}

TEST_F(ClassOf25, TheReportRendersInChromiumOnOnePage) {
    const std::string html = folder / "class.html";
    ASSERT_EQ(Results({"--quiz", "geo", "--html", html}).status, 0);
    const std::string text = ReadAll(html);
    // Hardest question first: question 12 has the lowest chance.
    const std::size_t hardest = text.find(ClassQuestions()[11]);
    const std::size_t easiest = text.find(ClassQuestions()[0]);
    ASSERT_NE(hardest, std::string::npos);
    EXPECT_LT(hardest, easiest) << "the hardest question is not first";
    EXPECT_NE(text.find("Вопросы теста «geo»"), std::string::npos);
    EXPECT_EQ(text.find("Вопросы теста «math»"), std::string::npos);

    TempDir browser;
    const std::string shot = browser / "report.png";
    ASSERT_EQ(Chromium(browser,
                       {"--window-size=900,1400", "--screenshot=" + QString::fromStdString(shot)},
                       html),
              0);
    QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull()) << "no screenshot";
    if (const char* keep = std::getenv("VIKTORIKS_KEEP_REPORT_SHOT"))
        image.save(QString::fromUtf8(keep));
    // The grade bars are drawn in their colours; each grade that occurs shows.
    int bars[4] = {};
    // Index g stands for grade g + 2. Pixels have to match exactly, so blended edges of a bar do
    // not count, and a single pixel of the full colour is enough.
    const QRgb colours[4] = {qRgb(0xc6, 0x28, 0x28), qRgb(0x2e, 0x7d, 0x32), qRgb(0x15, 0x65, 0xc0),
                             qRgb(0xad, 0x14, 0x57)};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (int g = 0; g < 4; ++g)
                if (image.pixel(x, y) == colours[g]) ++bars[g];
    std::vector<int> grades(4, 0);
    // Finished is tested for more than the count: the stopped pupil's Grade of 0 would give index
    // -2.
    for (const JournalRecord& r : records)
        if (r.Finished && r.Quiz == "geo") ++grades[r.Grade - 2];
    // Works both ways: a grade that nobody got must leave no pixel of its colour, so the report
    // cannot use that colour for anything else.
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(bars[g] > 0, grades[g] > 0) << "grade " << g + 2 << ": " << bars[g] << " pixels";

    const std::string printed = browser / "report.pdf";
    ASSERT_EQ(
        Chromium(browser,
                 {"--print-to-pdf=" + QString::fromStdString(printed), "--no-pdf-header-footer"},
                 html),
        0);
    EXPECT_EQ(Pages(ReadAll(printed)), 1) << "the report takes more than one page";
}

TEST_F(ClassOf25, ThePdfIsOnePage) {
    const std::string pdf = folder / "class.pdf";
    const ToolRun run = Results({"--quiz", "geo", "--pdf", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = ReadAll(pdf);
    // ReadAll gives an empty string for a missing file, so this check of the PDF signature also
    // shows that the tool wrote one.
    ASSERT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_EQ(Pages(bytes), 1);
}

} // namespace
