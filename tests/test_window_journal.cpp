// SPDX-License-Identifier: GPL-3.0-or-later
// The results journal with the real windows: a quiz answered by clicks
// leaves one record file with everything the teacher needs, a run ended by
// the teacher's password one marked unfinished; a results folder that is
// read-only, full or gone keeps the record on the pupil's machine, says so
// once, and the next start delivers it; with the journal off nothing is
// written anywhere.
#include "platform/runtime/records.h"
#include "tempdir.h"
#include "ui/ResultsJournal.h"
#include "window_fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <map>
#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The error code makes a folder that does not exist give an empty list instead of an exception;
// the checks of "unsent" rely on this. The names are sorted because a directory is read in no
// fixed order.
std::vector<std::string> Files(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened or parsed is reported here, and the caller goes on with an empty
// object whose fields read as zero, false or empty.
QJsonObject ReadJson(const fs::path& file) {
    QFile f(QString::fromStdString(file.string()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << file;
    return doc.object();
}

// The bank of the fixture, answer texts by question (UTF-8).
const std::vector<std::vector<std::string>> kBankAnswers = {
    {"Белого", "Чёрного"},
    {"Восемь", "Шесть", "Десять"},
    {"Москва", "Киев", "Минск", "Рига"},
    {"Да", "Нет"},
};

// Joins the window fixture with a journal that writes to temporary folders: `results` stands for
// the shared folder, `state` for the pupil's machine. A test opens the journal, starts the
// program, clicks through questions and waits for the delivery before it looks at any file.
class JournalTest : public WindowTest {
protected:
    TempDir results, state;

    // Opening alone already sends off what waits in "unsent", without Begin or a running program.
    // The caller owns the session and can end it early with reset().
    std::unique_ptr<JournalSession> OpenJournal(const std::string& folder) {
        return std::make_unique<JournalSession>(folder, state / "unsent", vcl::SystemRecordStore());
    }
    // The session has to be open before this is called; Begin follows once the program is running.
    void StartWithJournal(JournalSession& journal) {
        StartProgram();
        journal.Begin();
    }
    // Presses the letter at a position (1..4); returns the text shown there.
    std::string Press(int position) {
        static const char* labels[] = {"Label3", "Label4", "Label5", "Label6"};
        static const char* buttons[] = {"Image2", "Image3", "Image4", "Image5"};
        // Read before the click, because the click brings up the next question and with it other
        // texts.
        std::string text = CaptionOf(labels[position - 1]);
        Click(Find<vcl::TImage>(Form1, buttons[position - 1]));
        return text;
    }
    void LeaveWithPassword() {
        Click(Find(Form1, "SpeedButton3"));
        // The button opens the dialog; the password and Return then end the program, whose
        // remaining events are handled before the test goes on.
        Type(Form2->MaskEdit1, "9264");
        Key(Form2->MaskEdit1, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Delivery runs on its own thread; its report comes as an event.
    void Delivered(JournalSession& journal) {
        // Waits up to 20 seconds. The events must be handled afterwards, or an error report from
        // the delivery would not yet be in `errors`.
        ASSERT_TRUE(journal.WaitDelivered(20000)) << "the delivery did not end";
        QApplication::processEvents();
    }
};

TEST_F(JournalTest, AWholeQuizByClicksLeavesOneRecordWithItsFields) {
    auto journal = OpenJournal(results.Path().string());
    StartWithJournal(*journal);
    // Question by question: the position pressed, after how many ms, right?
    struct Step {
        int position;
        int afterMs;
    };
    // The questions have 2, 3, 4 and 2 answers, so each position pressed here exists. The times
    // add up to 79.8 seconds.
    const Step steps[] = {{1, 4000}, {2, 12500}, {3, 61000}, {2, 2300}};
    std::vector<std::string> pressed;
    std::vector<bool> wasRight;
    for (const Step& s : steps) {
        clock.Advance(s.afterMs);
        // Asked before the press for the same reason as the text: afterwards the next question is
        // on the screen.
        wasRight.push_back(IsRightAnswer(s.position));
        pressed.push_back(Press(s.position));
    }
    ASSERT_EQ(CaptionOf("Label2"), "Тест закончен");
    // The clock as the pupil sees it at the end, to be compared with the one in the record.
    const std::string shownClock = ClockText();
    // Without this wait the folder could be read before the record has arrived.
    Delivered(*journal);

    const std::vector<std::string> names = Files(results.Path());
    ASSERT_EQ(names.size(), 1u) << "files: " << ::testing::PrintToString(names);
    const std::string login = ::getpwuid(::getuid())->pw_name;
    std::string gecos = ::getpwuid(::getuid())->pw_gecos;
    // The full name is the part before the first comma; with no comma, find() gives npos and the
    // whole field is kept.
    gecos = gecos.substr(0, gecos.find(','));
    // Zeroed, with one byte less offered to gethostname, so the name ends in a zero even if it had
    // to be cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // Only the part before the first dot: "pc12.school" becomes "pc12".
    const std::string shortHost = std::string(host).substr(0, std::string(host).find('.'));
    // Time, host, login and process number, as in 2026-12-24T10-00-00_pc_pupil_1.json. Dashes take
    // the place of colons in the time.
    const QRegularExpression pattern(
        QString::fromStdString("^\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d_" + shortHost + "_" +
                               login + "_" + std::to_string(::getpid()) + "\\.json$"));
    EXPECT_TRUE(pattern.match(QString::fromStdString(names[0])).hasMatch()) << names[0];
    EXPECT_TRUE(Files(state / "unsent").empty()) << "a delivered record stays unsent";

    const QJsonObject r = ReadJson(results.Path() / names[0]);
    EXPECT_EQ(r["format"].toString(), "viktoriks-result");
    EXPECT_EQ(r["version"].toInt(), 1);
    EXPECT_TRUE(r["finished"].toBool());
    EXPECT_EQ(r["started_utc"].toString(), "2026-12-25T08:00:00Z");
    // 79.8 seconds after the start; the fraction is cut off, not rounded up to 08:01:20.
    EXPECT_EQ(r["finished_utc"].toString(), "2026-12-25T08:01:19Z");
    // The number is midnight UTC of 25 December 2026, to which eight hours are added.
    // fromMSecsSinceEpoch turns it into the machine's own time zone, so the test holds in any
    // zone. Only the first 19 characters, date and time to the second, are compared.
    EXPECT_EQ(r["started_local"].toString().left(19),
              QDateTime::fromMSecsSinceEpoch(1'798'156'800'000 + 8LL * 3600'000)
                  .toString(u"yyyy-MM-ddTHH:mm:ss"));
    EXPECT_EQ(r["clock"].toString().toStdString(), shownClock);
    EXPECT_EQ(r["host"].toString().toStdString(), shortHost);
    EXPECT_EQ(r["login"].toString().toStdString(), login);
    EXPECT_EQ(r["full_name"].toString().toStdString(), gecos);
    // The record must hold the resolved path, since only the expected side is made canonical here.
    EXPECT_EQ(fs::path(r["folder"].toString().toStdString()), fs::canonical(Folder()));
    EXPECT_EQ(r["quiz"].toString().toStdString(), fs::canonical(Folder()).filename().string());
    QFile bank(QString::fromStdString(Folder() + "/Tests.dat"));
    ASSERT_TRUE(bank.open(QIODevice::ReadOnly));
    // The hash is taken over the raw bytes of the file, so a record can be matched to the exact
    // bank it was made with.
    EXPECT_EQ(r["bank_sha256"].toString(),
              QCryptographicHash::hash(bank.readAll(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(r["question_count"].toInt(), 4);
    const int right = static_cast<int>(std::count(wasRight.begin(), wasRight.end(), true));
    EXPECT_EQ(r["right"].toInt(), right);
    // Each of the four questions counts 25: three right answers give 75 percent and grade 4. One
    // or none gives grade 2.
    EXPECT_EQ(r["percent"].toInt(), right * 25);
    EXPECT_EQ(r["grade"].toInt(), right == 4 ? 5 : right == 3 ? 4 : right == 2 ? 3 : 2);

    const QJsonArray answers = r["answers"].toArray();
    ASSERT_EQ(answers.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject a = answers[i].toObject();
        SCOPED_TRACE("answer " + std::to_string(i + 1));
        EXPECT_EQ(a["question"].toInt(), i + 1);
        EXPECT_EQ(a["position"].toInt(), steps[i].position);
        const int answer = a["answer"].toInt();
        // These two are assertions because the number is used as an index just below.
        ASSERT_GE(answer, 1);
        ASSERT_LE(answer, static_cast<int>(kBankAnswers[i].size()));
        // "position" is the place on the screen and "answer" the number in the bank, counted from
        // 1. The text that was shown links the two, so a mix-up between them is noticed even when
        // the answers stand in another order.
        EXPECT_EQ(kBankAnswers[i][answer - 1], pressed[i])
            << "the answer number names another text";
        // In the bank the first answer is the right one.
        EXPECT_EQ(a["right"].toBool(), answer == 1);
        EXPECT_EQ(a["right"].toBool(), wasRight[i]);
        // The time of each question by itself, not the total: 12500 ms for the second one is 12.5,
        // although 16.5 seconds have passed by then.
        EXPECT_DOUBLE_EQ(a["seconds"].toDouble(), steps[i].afterMs / 1000.0);
    }
    EXPECT_EQ(answers[2].toObject()["text"].toString(), QString::fromUtf8("Столица России?"));
    EXPECT_TRUE(errors.empty()) << errors.front();

    // Leaving afterwards adds nothing.
    LeaveWithPassword();
    // Waits again, so that a second record, if one were written on leaving, would be there to be
    // counted.
    Delivered(*journal);
    EXPECT_EQ(Files(results.Path()).size(), 1u);
}

TEST_F(JournalTest, LeavingWithThePasswordBeforeTheEndWritesAnUnfinishedRecord) {
    auto journal = OpenJournal(results.Path().string());
    StartWithJournal(*journal);
    // Two of the four questions are answered, after 5 and 7 seconds, and the program is left at
    // once.
    clock.Advance(5000);
    Press(1);
    clock.Advance(7000);
    Press(2);
    LeaveWithPassword();
    ASSERT_TRUE(vcl::Application->Terminated()) << "the password did not end the program";
    Delivered(*journal);

    const std::vector<std::string> names = Files(results.Path());
    ASSERT_EQ(names.size(), 1u);
    const QJsonObject r = ReadJson(results.Path() / names[0]);
    EXPECT_FALSE(r["finished"].toBool());
    // Grade 0 marks a run without a result; a finished one has at least 2.
    EXPECT_EQ(r["grade"].toInt(), 0);
    EXPECT_EQ(r["question_count"].toInt(), 4);
    const QJsonArray answers = r["answers"].toArray();
    // Only the questions answered are listed, though question_count still gives the whole quiz.
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[1].toObject()["question"].toInt(), 2);
    EXPECT_DOUBLE_EQ(answers[1].toObject()["seconds"].toDouble(), 7.0);
    // Twelve seconds after the start, when the password was entered.
    EXPECT_EQ(r["finished_utc"].toString(), "2026-12-25T08:00:12Z");
}

// A results folder that fails in one way, and how it is made whole again.
struct Failure {
    // Also becomes the last part of the test's name, with blanks and dashes replaced.
    const char* name;
    const char* reason; // as the error box says it
    // Makes the folder fail / whole again.
    std::function<void(const fs::path&)> breakIt, mend;
    // Whether it fails while the quiz runs (after the start's deliveries)
    // rather than before the program starts.
    bool midRun = false;
};

// The effective user counts, as that is what decides whether mount is allowed.
bool IsRoot() {
    return ::geteuid() == 0;
}

const Failure kFailures[] = {
    {"read-only", "папка только для чтения",
     [](const fs::path& p) {
         // A real read-only mount rather than changed permissions, because root may write in spite
         // of permission bits.
         ASSERT_EQ(::mount("viktoriks-test", p.c_str(), "tmpfs", MS_RDONLY, "size=64k"), 0);
     },
     [](const fs::path& p) {
         // Remounted without MS_RDONLY, the same file system takes writes again.
         ASSERT_EQ(::mount(nullptr, p.c_str(), nullptr, MS_REMOUNT, "size=64k"), 0);
     }},
    {"full", "нет места на диске",
     [](const fs::path& p) {
         ASSERT_EQ(::mount("viktoriks-test", p.c_str(), "tmpfs", 0, "size=64k"), 0);
         std::ofstream fill(p / "filler", std::ios::binary);
         const std::string block(4096, 'x');
         // 16 blocks of 4096 bytes would fill 64k; up to 64 are tried and the loop ends at the
         // first failed write. Flushing after each block makes the lack of space show at once
         // instead of staying in the stream's buffer.
         for (int i = 0;
              i < 64 && fill.write(block.data(), static_cast<std::streamsize>(block.size())); ++i)
             fill.flush();
     },
     [](const fs::path& p) { fs::remove(p / "filler"); }},
    {"gone mid-run", "папки нет", [](const fs::path& p) { fs::remove_all(p); },
     [](const fs::path& p) { fs::create_directory(p); }, true},
};

class FolderFailure : public JournalTest, public ::testing::WithParamInterface<Failure> {
protected:
    void TearDown() override {
        // The program is taken down first, then the folder is unmounted, still before the
        // temporary folders go as members of the fixture. MNT_DETACH works even if something holds
        // the mount open; where nothing was mounted the call fails and its result is ignored.
        JournalTest::TearDown();
        ::umount2((results.Path() / "class").c_str(), MNT_DETACH);
    }
};

TEST_P(FolderFailure, KeepsTheRecordSaysSoOnceAndTheNextStartDeliversIt) {
    if (!IsRoot() && GetParam().breakIt) GTEST_SKIP() << "mounting needs root";
    // A folder below the temporary one serves as the mount point, so `results` itself stays
    // usable.
    const fs::path folder = results.Path() / "class";
    fs::create_directory(folder);
    // One record from an earlier run waits already. Broken from the start,
    // both fail with one box; broken mid-run, the start delivered it.
    const std::string old = "2026-12-24T10-00-00_pc_pupil_1.json";
    {
        const std::string bytes = "{\"format\": \"viktoriks-result\", \"earlier\": true}\n";
        // Written through the same store that the journal uses; an empty return value means
        // success.
        ASSERT_TRUE(vcl::SystemRecordStore()->Put(state / "unsent", old, bytes, true).empty());
    }
    // Must come before the session is opened, as opening it already tries to deliver the old
    // record.
    if (!GetParam().midRun) GetParam().breakIt(folder);
    auto journal = OpenJournal(folder.string());
    StartWithJournal(*journal);
    if (GetParam().midRun) {
        // The start's delivery has to be over before the folder is broken, or it would be a matter
        // of luck whether the old record got through.
        Delivered(*journal);
        ASSERT_TRUE(fs::exists(folder / old));
        GetParam().breakIt(folder);
    }
    // Whether the answers are right does not matter here; four presses finish the quiz.
    for (int i = 0; i < 4; ++i)
        Press(1);
    Delivered(*journal);

    // One message even when two records could not be delivered. It has to name both the folder and
    // the reason.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find(folder.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(GetParam().reason), std::string::npos) << errors[0];
    EXPECT_EQ(CaptionOf("Label2"), "Тест закончен") << "the pupil's screen was lost";
    const std::vector<std::string> kept = Files(state / "unsent");
    ASSERT_EQ(kept.size(), GetParam().midRun ? 1u : 2u) << ::testing::PrintToString(kept);
    // The names begin with the date and are sorted, so the older record comes first and back() is
    // the one just written.
    EXPECT_EQ(kept[0] == old, !GetParam().midRun);
    const QJsonObject record = ReadJson(fs::path(state / "unsent") / kept.back());
    EXPECT_TRUE(record["finished"].toBool());
    EXPECT_EQ(record["answers"].toArray().size(), 4);

    // The next start, with the folder whole again, delivers them first.
    LeaveWithPassword();
    Delivered(*journal);
    // The old session ends before the folder is mended, so the delivery checked below can only be
    // the work of the next one.
    journal.reset();
    EndProgram();
    GetParam().mend(folder);
    errors.clear();
    auto next = OpenJournal(folder.string());
    Delivered(*next);
    std::vector<std::string> there = Files(folder);
    std::erase(there, "filler");
    // The same names as were kept, neither fewer nor more, and the local copies are gone once
    // delivered.
    EXPECT_EQ(there, kept);
    EXPECT_TRUE(Files(state / "unsent").empty());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names: "gone mid-run" becomes "gone_mid_run".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Everything below a folder: path, size and modification time.
std::map<std::string, std::pair<std::uintmax_t, long long>> Snapshot(const fs::path& top) {
    // Folders are entered with size 0 but with their time, so a file made and deleted again in a
    // subfolder still shows. A change that keeps a file's size is seen by its time as well.
    std::map<std::string, std::pair<std::uintmax_t, long long>> files;
    for (const auto& e : fs::recursive_directory_iterator(top))
        files[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0,
                                    e.last_write_time().time_since_epoch().count()};
    return files;
}

TEST_F(JournalTest, OffByDefaultAWholeRunWritesNothing) {
    // No setting: the program's own start finds the journal off.
    EXPECT_EQ(vcl::ReadResultsFolder((results / "no-such-setting")), "");
    results.Write("empty-setting", "\n");
    EXPECT_EQ(vcl::ReadResultsFolder(results / "empty-setting"), "");
    // Only the first line counts, without the blanks and the carriage return at its end.
    results.Write("setting", "/srv/results  \r\nanything else\n");
    EXPECT_EQ(vcl::ReadResultsFolder(results / "setting"), "/srv/results");

    // The places a journal would write to: the quiz folder, the home and
    // state folders.
    TempDir home;
    // Copied before HOME is changed, so that it can be put back at the end.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.Path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", (state / "").c_str(), 1);
    // Taken after all the files of the test's own making are written, so any later difference
    // comes from the program.
    const auto quizBefore = Snapshot(Folder());
    const auto homeBefore = Snapshot(home.Path());
    const auto stateBefore = Snapshot(state.Path());

    // No session is opened in this test, and one left over from elsewhere would make the
    // comparison meaningless.
    ASSERT_EQ(ResultsJournal, nullptr);
    StartProgram();
    clock.Advance(3000);
    // The first run is left after one answer and the second is played to its end, so both
    // occasions for writing a record are covered.
    Press(1);
    LeaveWithPassword();
    EndProgram();
    StartProgram();
    for (int i = 0; i < 4; ++i)
        Press(1);
    LeaveWithPassword();

    // Equal maps mean that nothing was added, removed or touched below these folders.
    EXPECT_EQ(Snapshot(Folder()), quizBefore);
    EXPECT_EQ(Snapshot(home.Path()), homeBefore);
    EXPECT_EQ(Snapshot(state.Path()), stateBefore);
    ::setenv("HOME", savedHome.c_str(), 1);
    ::unsetenv("XDG_STATE_HOME");
}

} // namespace
