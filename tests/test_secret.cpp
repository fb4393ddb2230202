// SPDX-License-Identifier: GPL-3.0-or-later
// The exit password setting and viktoriks-passwd. Every test works in a
// temporary folder of its own; the machine's settings file is never touched.

#include "platform/runtime/errors.h"
#include "platform/runtime/licence.h"
#include "platform/runtime/secret.h"
#include "platform/runtime/text.h"
#include "tempdir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vcl::Ansi;
using vcl::PasswordSetting;

namespace {

// An Argon2i (not Argon2id) hash string of "9264".
const std::string kArgon2iHash = "$argon2i$v=19$m=65536,t=4,p=1$8HwoYXEtDAJW8x87za0J2A$"
                                 "UTglLHaDuUdSzvsUi1sbwTpnAo1XdH+eA0XIylNFnrY";

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file-type bits but keeps the sticky, set-user and set-group bits, so a
    // stray one of these would show in a comparison with 0644 or 0755.
    return st.st_mode & 07777;
}

// Directory order is unspecified, so the result is fit only for comparison with a list of one
// name. The tests use it to show that no temporary file was left beside the setting.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class SecretTest : public ::testing::Test {
protected:
    // Argon2 is slow and memory-hungry by design, so one hash is made for the whole suite and
    // shared by the tests. The folder is a plain member instead, and since each test gets a
    // fixture object of its own, it starts out empty.
    static void SetUpTestSuite() {
        teacherPassword_ = Ansi("Учитель 1");
        teacherHash_ = vcl::HashPassword(teacherPassword_);
    }

    std::string Path(const std::string& name) const { return dir_ / name; }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static std::string teacherPassword_; // Windows-1251
    static std::string teacherHash_;
    TempDir dir_;
};

std::string SecretTest::teacherPassword_;
std::string SecretTest::teacherHash_;

TEST_F(SecretTest, ShippedPasswordIsComparedExactly) {
    // An absent file is the normal state of a machine without its own setting: no problem is
    // reported and the shipped password applies. The typed text is compared whole, so a blank
    // before or after it, a missing character or an extra one makes it fail.
    const PasswordSetting setting = PasswordSetting::Load(Path("absent"));
    EXPECT_EQ(setting.Problem(), "");
    const struct {
        std::string typed;
        bool matches;
    } cases[] = {
        {"9264", true}, {"9264 ", false}, {" 9264", false},
        {"926", false}, {"92640", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setting.Matches(c.typed), c.matches) << "'" << c.typed << "'";
}

TEST_F(SecretTest, MissingFolderIsAMissingFileToo) {
    const PasswordSetting setting = PasswordSetting::Load(Path("no-folder/exit-password"));
    EXPECT_EQ(setting.Problem(), "");
    EXPECT_TRUE(setting.Matches("9264"));
}

TEST_F(SecretTest, HashRoundTripOverWindows1251Bytes) {
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(teacherHash_.rfind("$argon2id$", 0), 0u) << teacherHash_;
    EXPECT_NE(vcl::HashPassword(teacherPassword_), teacherHash_) << "the salt must be fresh";

    // clang-format off
    const struct {
        // One line end of any kind and blanks around the hash are tolerated, as an editor or a
        // copied line may leave them. Each form must count as a setting of the machine's own and
        // match the same password.
        const char* name;
        std::string content;
    } files[] = {
        {"with-newline",    teacherHash_ + "\n"},
        {"without-newline", teacherHash_},
        {"crlf",            teacherHash_ + "\r\n"},
        {"cr",              teacherHash_ + "\r"},
        {"blanks-around",   "  " + teacherHash_ + " \t\r\n"},
    };
    // clang-format on
    for (const auto& f : files) {
        dir_.Write(f.name, f.content);
        const PasswordSetting setting = PasswordSetting::Load(Path(f.name));
        EXPECT_EQ(setting.Problem(), "") << f.name;
        EXPECT_TRUE(setting.Own()) << f.name;
        EXPECT_TRUE(setting.Matches(teacherPassword_)) << f.name;
    }

    const PasswordSetting setting = PasswordSetting::Load(Path("with-newline"));
    // Once the file holds a sound hash, it replaces the shipped password instead of adding to it.
    // The third row types the right letters as UTF-8; their bytes differ from the Windows-1251
    // ones that were hashed, so callers have to convert before they ask.
    const struct {
        std::string typed;
        const char* why;
    } refused[] = {
        {"9264", "the shipped password no longer applies"},
        {Ansi("учитель 1"), "case matters"},
        {"Учитель 1", "the hash is over the Windows-1251 bytes, not UTF-8"},
        {teacherHash_, "the hash itself is no password"},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(setting.Matches(r.typed)) << r.why;
}

// Hashes of "x" at the edges of the accepted parameters, and just past them.
const std::string kLongestAccepted = "$argon2id$v=19$m=65536,t=10,p=1$VtYH/Fftz9/3oVNx+08cjg$"
                                     "75MV8BK6Fr4ovQHJ7Qmte1cKDbVZrnIde3wDI8+3044";
// m is counted in KiB, so this one asks for 256 MiB in two passes, while the hash above takes 64
// MiB in ten.
const std::string kLargestAccepted = "$argon2id$v=19$m=262144,t=2,p=1$cVp7UGGoBhN0bLu6PrDnZw$"
                                     "X4mgZ6J41rpNnzi/6RvBl1csP7wuVcnl1U22hlGIr4s";
// m and t are each acceptable here, as the two hashes above show; only their product is too much.
// Ten passes over 262144 KiB make 2621440, against 655360 for the slowest accepted hash, so limits
// on the single values would let this one through.
const std::string kTooSlow = "$argon2id$v=19$m=262144,t=10,p=1$ATizdm4AiyKJdbYWSG1YaQ$"
                             "fuYZS4f9c8dlgiSOQWCfg8aZxkevde7vtuYwfHYCiK8";

TEST_F(SecretTest, HashesAtTheParameterLimitsAreAccepted) {
    for (const std::string& hash : {kLongestAccepted, kLargestAccepted}) {
        dir_.Write("exit-password", hash + "\n");
        const PasswordSetting setting = PasswordSetting::Load(Path("exit-password"));
        EXPECT_EQ(setting.Problem(), "") << hash;
        EXPECT_TRUE(setting.Own()) << hash;
        // Matching really computes the hash with the parameters from the file, so this also shows
        // that the largest accepted amount of memory can be used.
        EXPECT_TRUE(setting.Matches("x")) << hash;
        EXPECT_FALSE(setting.Matches("9264")) << hash;
    }
}

// The line with one piece of it replaced.
std::string Replaced(std::string line, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced. When the piece is not there, the test fails and the
    // line comes back unchanged; otherwise a row could go on with an undamaged hash without anyone
    // noticing.
    const std::size_t at = line.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << line;
    if (at != std::string::npos) line.replace(at, from.size(), to);
    return line;
}

// A damaged line must never become a setting that nothing matches: the
// shipped password applies and the start-up report says what is wrong.
TEST_F(SecretTest, MalformedFileGivesShippedPasswordAndSaysWhy) {
    const std::string& h = teacherHash_; // m=65536,t=2,p=1
    // The salt begins right after "p=1$", which is four characters long. Its 22 characters of
    // unpadded base64 hold 16 bytes; the row that drops four of them leaves 18 characters, or 13
    // bytes.
    const std::string salt = h.substr(h.find("p=1$") + 4, 22);
    // clang-format off
    const struct {
        // Rows with similar damage may have different reasons. The prefix "$argon2id$" has ten
        // characters, so nine are no such hash, while 31 keep everything up to the salt and count
        // as cut off. A number with a leading zero or too many digits is a damaged line, not a
        // value out of range. The zero byte needs the whole content to be looked at: reading it as
        // a C string would stop there and find a sound hash.
        const char* name;
        std::string content;
        const char* reason; // UTF-8 fragment of the message
    } cases[] = {
        {"empty",             "",                                        "файл пуст"},
        {"only-blanks",       " \t\r\n",                                 "файл пуст"},
        {"plain-password",    "9264\n",                                  "не является хешем пароля Argon2id"},
        {"two-hashes",        h + "\n" + h + "\n",                       "одна строка"},
        {"blank-line-after",  h + "\n\n",                                "одна строка"},
        {"blank-line-before", "\n" + h + "\n",                           "одна строка"},
        {"cr-inside",         h.substr(0, 50) + "\r" + h.substr(50),     "одна строка"},
        {"crlf-twice",        h + "\r\n\r\n",                            "одна строка"},
        {"cut-to-90",         h.substr(0, 90) + "\n",                    "обрезан"},
        {"cut-to-60",         h.substr(0, 60) + "\n",                    "обрезан"},
        {"cut-to-31",         h.substr(0, 31) + "\n",                    "обрезан"},
        {"cut-to-9",          h.substr(0, 9) + "\n",                     "не является хешем"},
        {"last-char-cut",     h.substr(0, h.size() - 1),                 "обрезан"},
        {"hash-part-missing", h.substr(0, h.rfind('$')) + "\n",          "обрезан"},
        {"p=2",               Replaced(h, ",p=1$", ",p=2$"),             "p=2, а нужен p=1"},
        {"v=16",              Replaced(h, "v=19", "v=16"),               "v=16, а нужна v=19"},
        {"no-version",        Replaced(h, "v=19$", ""),                  "обрезан"},
        {"argon2i",           kArgon2iHash + "\n",                       "не является хешем"},
        {"m-too-small",       Replaced(h, "m=65536", "m=65535"),         "m=65535 вне пределов"},
        {"m-1GiB",            Replaced(h, "m=65536", "m=1048576"),       "m=1048576 вне пределов"},
        {"m-leading-zero",    Replaced(h, "m=65536", "m=065536"),        "обрезан"},
        {"m-huge-number",     Replaced(h, "m=65536", "m=99999999999999999999"), "обрезан"},
        {"t=0",               Replaced(h, ",t=2", ",t=0"),               "t=0 вне пределов"},
        {"t=11",              Replaced(h, ",t=2", ",t=11"),              "t=11 вне пределов"},
        {"t=200",             Replaced(h, ",t=2", ",t=200"),             "t=200 вне пределов"},
        {"m-and-t-too-slow",  kTooSlow + "\n",                           "слишком долго"},
        {"extra-parameter",   Replaced(h, ",p=1$", ",p=1,k=5$"),         "обрезан"},
        {"missing-parameter", Replaced(h, ",t=2", ""),                   "обрезан"},
        {"extra-field",       h + "$AAAA\n",                             "обрезан"},
        {"salt-not-base64",   Replaced(h, salt, "!" + salt.substr(1)),  "обрезан"},
        {"salt-too-short",    Replaced(h, salt, salt.substr(4)),         "обрезан"},
        {"salt-padded",       Replaced(h, salt, salt + "=="),            "обрезан"},
        {"hash-not-base64",   h.substr(0, h.size() - 2) + "*A",          "обрезан"},
        {"nul-after-hash",    h + std::string(1, '\0') + "x\n",          "не является хешем"},
        {"huge",              std::string(100000, 'a'),                  "слишком велик"},
    };
    // clang-format on
    for (const auto& c : cases) {
        dir_.Write(c.name, c.content);
        const PasswordSetting setting = PasswordSetting::Load(Path(c.name));
        // The message is in Windows-1251, so the expected Russian pieces are converted before the
        // search. It must name the file, give the reason and say that the default password
        // applies, because a setting dropped in silence would leave the administrator guessing.
        const std::string& problem = setting.Problem();
        EXPECT_NE(problem.find(Ansi("«") + Path(c.name) + Ansi("»")), std::string::npos) << c.name;
        EXPECT_NE(problem.find(Ansi(c.reason)), std::string::npos)
            << c.name << ": " << vcl::FromAnsi(problem).toStdString();
        EXPECT_NE(problem.find(Ansi("по умолчанию")), std::string::npos) << c.name;
        EXPECT_FALSE(setting.Own()) << c.name;
        EXPECT_TRUE(setting.Matches("9264")) << c.name;
    }
}

TEST_F(SecretTest, UnreadablePlaceGivesShippedPasswordAndSaysWhy) {
    fs::create_directory(Path("folder"));
    // Nobody writes to this pipe. A plain blocking open for reading would wait for a writer, so
    // the test also shows that Load does not hang on such a place.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"folder", "это папка"},
        {"fifo", "не обычный файл"},
    };
    for (const auto& c : cases) {
        const PasswordSetting setting = PasswordSetting::Load(Path(c.name));
        const std::string& problem = setting.Problem();
        EXPECT_NE(problem.find(Path(c.name)), std::string::npos) << c.name << ": " << problem;
        EXPECT_NE(problem.find(Ansi(c.reason)), std::string::npos) << c.name << ": " << problem;
        EXPECT_TRUE(setting.Matches("9264")) << c.name;
    }
}

TEST_F(SecretTest, FileWithoutReadRightGivesShippedPasswordAndSaysWhy) {
    if (RerunAsUnprivilegedUser()) return;
    dir_.Write("exit-password", teacherHash_ + "\n");
    ASSERT_EQ(::chmod(Path("exit-password").c_str(), 0), 0);
    const PasswordSetting setting = PasswordSetting::Load(Path("exit-password"));
    EXPECT_NE(setting.Problem().find(Path("exit-password")), std::string::npos)
        << setting.Problem();
    EXPECT_NE(setting.Problem().find(Ansi("нет прав на чтение")), std::string::npos)
        << setting.Problem();
    EXPECT_TRUE(setting.Matches("9264"));
    // The hash in the file is sound, but it could not be read, so its password must not work
    // either.
    EXPECT_FALSE(setting.Matches(teacherPassword_));
}

TEST_F(SecretTest, WriteCreatesFolderAndFileWithFixedModes) {
    const std::string folder = Path("viktoriks");
    const std::string file = folder + "/exit-password";
    // This mask would cut 0755 down to 0700 and 0644 to 0600, and a program run by another user
    // could not read the setting. The expected modes therefore have to be set explicitly. The mask
    // belongs to the process and is put back right after the call.
    const mode_t oldMask = ::umask(077);
    vcl::WriteSetting(file, teacherHash_);
    ::umask(oldMask);

    EXPECT_EQ(ModeOf(folder), 0755u);
    EXPECT_EQ(ModeOf(file), 0644u);
    EXPECT_EQ(ReadFile(file), teacherHash_ + "\n");
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"exit-password"});
}

TEST_F(SecretTest, WriteReplacesTheOldFile) {
    const std::string file = dir_.Write("exit-password", "something else\n");
    // The old file is given a narrower mode to show that it is not carried over: the replacement
    // gets 0644 like a new file.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    vcl::WriteSetting(file, teacherHash_);

    EXPECT_EQ(ReadFile(file), teacherHash_ + "\n");
    EXPECT_EQ(ModeOf(file), 0644u);
    EXPECT_EQ(NamesIn(dir_.Path()), std::vector<std::string>{"exit-password"});
}

TEST_F(SecretTest, WriteNeedsAnExistingParentFolder) {
    const std::string file = Path("etc/viktoriks/exit-password");
    try {
        // WriteSetting makes only the folder that directly holds the file. Here the one above it
        // is absent too, so the call must raise, name that upper folder and create nothing.
        vcl::WriteSetting(file, teacherHash_);
        FAIL() << "written without a parent folder";
    } catch (const vcl::Exception& e) {
        EXPECT_NE(e.Message().find(Path("etc")), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(Ansi("не существует")), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(fs::exists(Path("etc")));
}

TEST_F(SecretTest, WriteIsRefusedWithoutTheRight) {
    if (RerunAsUnprivilegedUser()) return;
    fs::create_directory(Path("locked"));
    dir_.Write("locked/exit-password", "old\n");
    fs::create_directory(Path("locked-parent"));
    const struct {
        // In the first row the folder exists but takes no new file. In the second the folder
        // itself would have to be made inside a read-only one, and the message names the folder
        // that could not be made, not its parent.
        const char* readOnlyFolder;
        const char* file;
        const char* named;
    } cases[] = {
        {"locked", "locked/exit-password", "locked"},
        {"locked-parent", "locked-parent/viktoriks/exit-password", "locked-parent/viktoriks"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(Path(c.readOnlyFolder).c_str(), 0555), 0);
        try {
            vcl::WriteSetting(Path(c.file), teacherHash_);
            ADD_FAILURE() << c.file << " written without the right";
        } catch (const vcl::Exception& e) {
            EXPECT_NE(e.Message().find(Ansi("«") + Path(c.named) + Ansi("»")), std::string::npos)
                << e.Message();
            EXPECT_NE(e.Message().find(Ansi("только администратор")), std::string::npos)
                << e.Message();
        }
    }
    // A refused write must leave the old setting whole, with no half-written file next to it.
    EXPECT_EQ(ReadFile(Path("locked/exit-password")), "old\n");
    EXPECT_EQ(NamesIn(Path("locked")), std::vector<std::string>{"exit-password"});
    EXPECT_FALSE(fs::exists(Path("locked-parent/viktoriks")));
}

// viktoriks-passwd, run with its standard input from a pipe.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The input is written in full and the channel then closed, since a tool that reads to the end of
// its input would otherwise keep waiting. Both outputs are collected only after the process has
// ended. The limit of two minutes leaves room for slow hashing on a busy machine.
ToolRun RunTool(const QStringList& args, const std::string& input) {
    QProcess process;
    process.start(QString::fromUtf8(VIKTORIKS_PASSWD_TOOL), args);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

QStringList Args(std::initializer_list<std::string> args) {
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    return list;
}

TEST_F(SecretTest, ToolSetsPasswordFromStandardInput) {
    const struct {
        // The input is UTF-8 as typed in a shell, while the setting is checked with Windows-1251
        // bytes as the program would pass them. One row leaves out --stdin, and the piped input
        // must be used all the same. Only the line end is taken off: blanks around a password
        // belong to it, and Ё is not the same letter as Е.
        const char* name;
        bool stdinFlag;
        std::string input;    // UTF-8
        std::string accepted; // Windows-1251
        std::string refused;
    } cases[] = {
        {"flag", true, "Учитель 1\n", Ansi("Учитель 1"), Ansi("Учитель")},
        {"pipe", false, "Учитель 1\n", Ansi("Учитель 1"), Ansi("учитель 1")},
        {"no-newline", true, "Ёлка№5", Ansi("Ёлка№5"), Ansi("Елка№5")},
        {"blanks-kept", true, " pw \n", " pw ", "pw"},
    };
    for (const auto& c : cases) {
        // The folder does not exist yet: the tool makes it.
        const std::string file = Path(std::string(c.name) + "/exit-password");
        QStringList args = Args({"--file", file});
        if (c.stdinFlag) args << "--stdin";
        const ToolRun run = RunTool(args, c.input);
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_NE(run.out.find(file), std::string::npos) << c.name << ": " << run.out;
        // Without a line end, find gives npos and substr takes the whole input.
        const std::string typed = c.input.substr(0, c.input.find('\n'));
        EXPECT_EQ((run.out + run.err).find(typed), std::string::npos)
            << c.name << ": password printed";
        EXPECT_EQ(ModeOf(file), 0644u) << c.name;
        EXPECT_EQ(ModeOf(Path(c.name)), 0755u) << c.name;

        const PasswordSetting setting = PasswordSetting::Load(file);
        EXPECT_EQ(setting.Problem(), "") << c.name;
        EXPECT_TRUE(setting.Matches(c.accepted)) << c.name;
        EXPECT_FALSE(setting.Matches(c.refused)) << c.name;
    }
}

TEST_F(SecretTest, ToolRefusesPasswordsTheDialogCannotTake) {
    // A sound setting is in place beforehand, so each refusal can be shown to leave it byte for
    // byte as it was.
    const std::string file = dir_.Write("exit-password", teacherHash_ + "\n");
    const struct {
        // The line ends at the LF alone, so with CR LF the CR remains in the password and is
        // refused as a control character. Dropping it without a word would hide a script with the
        // wrong line ends.
        const char* name;
        std::string input;
        const char* message;
    } cases[] = {
        {"empty line", "\n", "Пустой пароль"},
        {"no input", "", "Пустой пароль"},
        {"not in Windows-1251", "密码\n", "Windows-1251"},
        {"invalid UTF-8", "pa\xffss\n", "UTF-8"},
        {"tab", "a\tb\n", "управляющие символы"},
        {"CR LF line end", "secret\r\n", "управляющие символы"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(Args({"--file", file, "--stdin"}), c.input);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(ReadFile(file), teacherHash_ + "\n") << c.name;
    }
    EXPECT_EQ(NamesIn(dir_.Path()), std::vector<std::string>{"exit-password"});
}

// A rollout script carries only the hash: --print-hash makes the line and
// writes nothing; --hash writes a line only when the program would take it.
TEST_F(SecretTest, ToolPrintsAHashAndWritesAReadyOne) {
    const ToolRun printed = RunTool(Args({"--print-hash", "--stdin"}), "Учитель 7\n");
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_TRUE(fs::is_empty(dir_.Path()));
    EXPECT_EQ(printed.out.find("Учитель"), std::string::npos) << printed.out;
    ASSERT_FALSE(printed.out.empty());
    // The line end is cut off before the hash is checked. The assertion above it matters, because
    // with empty output the size minus one would wrap round.
    const std::string line = printed.out.substr(0, printed.out.size() - 1);
    EXPECT_EQ(printed.out.back(), '\n');
    EXPECT_EQ(vcl::HashStringFault(line), "") << line;

    const std::string file = Path("set/exit-password");
    // Blanks and a CR LF around the hash are taken off before it is stored: the checks below
    // expect the file to hold just the line and one LF.
    const ToolRun written = RunTool(Args({"--hash", "--file", file}), " " + line + " \r\n");
    ASSERT_EQ(written.exitCode, 0) << written.err;
    const PasswordSetting setting = PasswordSetting::Load(file);
    EXPECT_TRUE(setting.Own());
    EXPECT_TRUE(setting.Matches(Ansi("Учитель 7")));

    // The file from the successful run stays in place, so every refusal is also a check that a
    // good setting survives a bad one. The first row guards against a password being stored as
    // plain text by mistake.
    const struct {
        const char* name;
        std::string input;
        const char* message;
    } refused[] = {
        {"the password itself", "Учитель 7\n", "не является хешем"},
        {"cut short", line.substr(0, line.size() - 4) + "\n", "обрезан или искажён"},
        {"nothing", "", "не является хешем"},
        {"two hashes on one line", line + " " + line + "\n", "обрезан или искажён"},
    };
    for (const auto& c : refused) {
        const ToolRun run = RunTool(Args({"--hash", "--file", file}), c.input);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(ReadFile(file), line + "\n") << c.name;
    }
    // The letter ï exists in Latin-1 but not in Windows-1251. Standard output must stay empty, so
    // that a script capturing it does not take an error text for a hash.
    const ToolRun bad = RunTool(Args({"--print-hash", "--stdin"}), "naïve\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("Windows-1251"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out, "");
}

TEST_F(SecretTest, ToolRefusesWithoutTheRight) {
    if (RerunAsUnprivilegedUser()) return;
    fs::create_directory(Path("locked"));
    ASSERT_EQ(::chmod(Path("locked").c_str(), 0555), 0);
    const ToolRun run =
        RunTool(Args({"--file", Path("locked/exit-password"), "--stdin"}), "Zq7-hidden\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("только администратор"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(Path("locked")), std::string::npos) << run.err;
    // The password must not turn up in an error report either, as such texts may end in logs.
    EXPECT_EQ((run.out + run.err).find("Zq7-hidden"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(Path("locked")));
}

TEST_F(SecretTest, ToolWrongCommandLine) {
    const std::string file = Path("exit-password");
    // A wrong command line ends with code 2, which sets it apart from code 1 for a refused
    // password or a failed write. A usable password waits on the input each time, so the empty
    // folder at the end shows that the tool gave up before storing anything.
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {Args({"--file", file, "--bogus"}), "Неизвестный параметр «--bogus»"},
        {Args({"--file", file, "extra"}), "Неизвестный параметр «extra»"},
        {Args({"--stdin", "--file"}), "После --file нужно имя файла"},
        {Args({"--file=", "--stdin"}), "не может быть пустым"},
        {Args({"--file", file, "--file", file}), "указан дважды"},
        {Args({"--check", "--stdin", "--file", file}), "вместе не применяются"},
        {Args({"--check", "--hash", "--file", file}), "только по одному"},
        {Args({"--print-hash", "--file", file}), "--file здесь не нужен"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.args, "secret\n");
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_empty(dir_.Path()));
}

TEST_F(SecretTest, ToolHelpAndVersion) {
    const ToolRun help = RunTool(Args({"--help"}), "");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* word : {"--file", "--stdin", "--check", "--print-hash", "--hash", "--version",
                             "--help", "Использование"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;

    const ToolRun version = RunTool(Args({"--version"}), "");
    EXPECT_EQ(version.exitCode, 0);
    // The literals join at compile time, which requires VIKTORIKS_VERSION to be a string literal
    // itself. The whole output is compared, licence text included, so any extra line fails.
    EXPECT_EQ(version.out,
              std::string("viktoriks-passwd " VIKTORIKS_VERSION "\n") + vcl::kLicenceText);
}

// --check tells whose password applies and whether the file is sound, the
// way the program would find it, and never shows the password.
TEST_F(SecretTest, ToolChecksTheFileWithoutShowingThePassword) {
    const std::string& h = teacherHash_;
    // clang-format off
    const struct {
        // Code 0 means that the machine's own password is in force. An absent file gives 1
        // although it is no fault in itself, so a script can tell from the code alone whether the
        // setting took effect.
        const char* name;
        bool present;
        std::string hash;
        int exitCode;
        const char* message;
    } cases[] = {
        {"absent",    false,   "",                                    1, "нет. Действует пароль выхода по умолчанию"},
        {"own",       true,    h + "\n",                              0, "исправен. Действует собственный пароль"},
        {"own-crlf",  true,    "  " + h + "\r\n",                      0, "исправен. Действует собственный пароль"},
        {"cut-to-90", true,    h.substr(0, 90) + "\n",                1, "обрезан или искажён. Действует пароль выхода по умолчанию"},
        {"p=2",       true,    Replaced(h, ",p=1$", ",p=2$") + "\n",  1, "p=2, а нужен p=1. Действует пароль выхода по умолчанию"},
        {"empty",     true,    "",                                    1, "файл пуст. Действует пароль выхода по умолчанию"},
    };
    // clang-format on
    for (const auto& c : cases) {
        fs::create_directory(Path(c.name));
        const std::string file = Path(std::string(c.name) + "/exit-password");
        if (c.present) dir_.Write(std::string(c.name) + "/exit-password", c.hash);
        const ToolRun run = RunTool(Args({"--check", "--file", file}), "");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.out << run.err;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.name << ": " << run.out;
        EXPECT_NE(run.out.find(file), std::string::npos) << c.name << ": " << run.out;
        for (const char* secret : {"9264", "Учитель 1"})
            EXPECT_EQ((run.out + run.err).find(secret), std::string::npos) << c.name;
        // Checking must change nothing: a present file keeps even its blanks and CR LF, and an
        // absent one is not created.
        if (c.present)
            EXPECT_EQ(ReadFile(file), c.hash) << c.name;
        else
            EXPECT_TRUE(fs::is_empty(Path(c.name))) << c.name;
    }
}

// A setting that someone besides the administrator could have written is not
// the teacher's: the shipped password applies, and both the program and
// viktoriks-passwd --check say which place is wrong and how to put it right.
TEST_F(SecretTest, SettingOthersCouldWriteGivesShippedPasswordAndSaysHowToFix) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t pupil = nobody->pw_uid;
    // Only root can give files to another user, so the test stops here when run by anyone else.
    ASSERT_EQ(::geteuid(), 0u) << "files of root's and of another user's are made as root";
    // The place of each case: CASE/viktoriks/exit-password.
    // clang-format off
    const struct {
        const char* name;
        // The lambdas capture nothing and so convert to a plain function pointer. An ASSERT inside
        // one returns from the lambda only: the failure is recorded, but the loop goes on with
        // that case.
        void (*spoil)(const std::string& parent, const std::string& folder, const std::string& file, uid_t pupil);
        const char* wrong;  // what the message names, the place last
        const char* fix;
        // A value other than these three stands for the "elsewhere" folder of the link case, as
        // the selection below falls through to it.
        const char* place;  // "parent", "folder" or "file": the place named
    } cases[] = {
        {"file-of-a-pupil",    [](auto&, auto&, auto& f, uid_t u) { ASSERT_EQ(::chown(f.c_str(), u, 0), 0); },
         "принадлежит пользователю «nobody», а не администратору (root)", "sudo chown root:root", "file"},
        {"file-group-writes",  [](auto&, auto&, auto& f, uid_t) { ASSERT_EQ(::chmod(f.c_str(), 0664), 0); },
         "может не только администратор (права 0664)", "sudo chmod 644", "file"},
        {"file-all-write",     [](auto&, auto&, auto& f, uid_t) { ASSERT_EQ(::chmod(f.c_str(), 0666), 0); },
         "может не только администратор (права 0666)", "sudo chmod 644", "file"},
        {"folder-of-a-pupil",  [](auto&, auto& d, auto&, uid_t u) { ASSERT_EQ(::chown(d.c_str(), u, 0), 0); },
         "принадлежит пользователю «nobody»", "sudo chown root:root", "folder"},
        {"folder-group-writes", [](auto&, auto& d, auto&, uid_t) { ASSERT_EQ(::chmod(d.c_str(), 0775), 0); },
         "может не только администратор (права 0775)", "sudo chmod 755", "folder"},
        {"folder-sticky",      [](auto&, auto& d, auto&, uid_t) { ASSERT_EQ(::chmod(d.c_str(), 01777), 0); },
         "может не только администратор (права 1777)", "sudo chmod 755", "folder"},
        {"parent-all-write",   [](auto& p, auto&, auto&, uid_t) { ASSERT_EQ(::chmod(p.c_str(), 0777), 0); },
         "может не только администратор (права 0777)", "sudo chmod 755", "parent"},
        {"parent-of-a-pupil",  [](auto& p, auto&, auto&, uid_t u) { ASSERT_EQ(::chown(p.c_str(), u, 0), 0); },
         "принадлежит пользователю «nobody»", "sudo chown root:root", "parent"},
        // A link from a sound folder to a file in a folder the pupil owns.
        {"link-to-a-pupil's-folder", [](auto& p, auto& d, auto& f, uid_t u) {
             // The link itself and the folder it lies in stay in root's hands; only the folder it
             // leads to changes owner. Whoever owns that one can swap the file, so looking at the
             // given path alone would miss it, and the message has to name the place behind the
             // link.
             const std::string elsewhere = p + "/elsewhere";
             ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
             ASSERT_EQ(::rename(f.c_str(), (elsewhere + "/exit-password").c_str()), 0);
             ASSERT_EQ(::symlink((elsewhere + "/exit-password").c_str(), f.c_str()), 0);
             ASSERT_EQ(::chown(elsewhere.c_str(), u, 0), 0);
             (void)d;
         }, "принадлежит пользователю «nobody»", "sudo chown root:root", "elsewhere"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string parent = Path(c.name);
        const std::string folder = parent + "/viktoriks";
        const std::string file = folder + "/exit-password";
        fs::create_directories(folder);
        // The modes are set one by one because those given at creation depend on the umask of
        // whoever runs the tests.
        ASSERT_EQ(::chmod(parent.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        dir_.Write(std::string(c.name) + "/viktoriks/exit-password", teacherHash_ + "\n");
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        // The setting must be accepted before it is spoiled. Without this check, a fault in the
        // preparation could pass for the refusal that the case is meant to show.
        ASSERT_TRUE(PasswordSetting::Load(file).Own()) << PasswordSetting::Load(file).Problem();
        c.spoil(parent, folder, file, pupil);

        const std::string named = std::string(c.place) == "file"     ? file
                                  : std::string(c.place) == "folder" ? folder
                                  : std::string(c.place) == "parent" ? parent
                                                                     : parent + "/elsewhere";
        const PasswordSetting setting = PasswordSetting::Load(file);
        const std::string problem = vcl::FromAnsi(setting.Problem()).toStdString();
        EXPECT_FALSE(setting.Own());
        EXPECT_TRUE(setting.Matches("9264"));
        EXPECT_FALSE(setting.Matches(teacherPassword_));
        // The repair command is searched for together with the place, so what the message offers
        // can be pasted as it stands.
        for (const std::string& part :
             {"«" + named + "»", std::string(c.wrong), std::string(c.fix) + " " + named,
              std::string(". Действует пароль выхода по умолчанию")})
            EXPECT_NE(problem.find(part), std::string::npos)
                << "no '" << part << "' in: " << problem;

        const ToolRun run = RunTool(Args({"--check", "--file", file}), "");
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        // The tool prints the very message the program would show, with a full stop added, so the
        // two cannot drift apart unnoticed.
        EXPECT_EQ(run.out, problem + ".\n");
    }
}

// Saving into a folder others may write: the password is saved, but the tool
// says that the program will not take it, and why.
TEST_F(SecretTest, ToolSaysWhenTheProgramWillNotTakeTheSavedPassword) {
    fs::create_directory(Path("open"));
    ASSERT_EQ(::chmod(Path("open").c_str(), 0777), 0);
    const std::string file = Path("open/exit-password");
    const ToolRun run = RunTool(Args({"--stdin", "--file", file}), "Учитель 1\n");
    // The code is 1 although the file was written: a script must not take a password that will be
    // ignored for one that is in force.
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("программа его не примет"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("права 0777"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(file));
}

// viktoriks-passwd on a terminal: a pseudo-terminal stands in for the teacher's.
class Terminal {
public:
    explicit Terminal(const std::string& file) {
        // The child gets the slave side as its standard input, output, error and controlling
        // terminal, and the parent keeps the master. If the tool cannot be started, the child ends
        // with 127, the code a shell uses for a command not found.
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::execl(VIKTORIKS_PASSWD_TOOL, VIKTORIKS_PASSWD_TOOL, "--file", file.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Terminal() {
        // Closing the master hangs the terminal up, and the system sends SIGHUP to the session
        // that still uses it.
        if (master_ >= 0) ::close(master_);
    }
    // A copy would close the same descriptor a second time.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool Started() const { return pid_ > 0; }

    // Reads until the text has appeared (true) or the program ended (false).
    bool WaitFor(const std::string& text) {
        // The search covers everything seen since the start, so a text split over two reads is
        // still found. For the same reason a text that has already appeared is reported at once,
        // and each wait needs a text that is new.
        while (seen_.find(text) == std::string::npos)
            if (!ReadMore()) return false;
        return true;
    }

    void Type(const std::string& text) {
        // The bytes arrive as if typed on a keyboard and pass through the terminal's own
        // processing, which is what turns byte 3 into an interrupt.
        ASSERT_EQ(::write(master_, text.data(), text.size()), ssize_t(text.size()));
    }

    // The terminal's echo setting as the program left it.
    bool EchoOn() const {
        termios t{};
        // On Linux the master answers for the settings of the pair, so the echo can still be
        // checked after the tool has ended, as long as this object keeps the master open.
        EXPECT_EQ(::tcgetattr(master_, &t), 0);
        return (t.c_lflag & ECHO) != 0;
    }

    // Reads everything up to the program's end and returns its wait status.
    int Finish() {
        // The output is drained before the wait: a program blocked on a full terminal buffer would
        // never end.
        while (ReadMore()) {
        }
        int status = 0;
        EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
        return status;
    }

    const std::string& Seen() const { return seen_; }

private:
    // Adds what the program wrote next; false once it has ended (the
    // pseudo-terminal then answers EIO) or after two minutes of silence.
    bool ReadMore() {
        pollfd pfd{master_, POLLIN, 0};
        if (::poll(&pfd, 1, 120000) <= 0) return false;
        char buffer[256];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        // Covers a plain end of file as well as the EIO of a closed terminal.
        if (n <= 0) return false;
        seen_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string seen_;
};

TEST_F(SecretTest, ToolAsksTwiceWithoutEchoOnTerminal) {
    const struct {
        const char* name;
        std::string first;
        std::string second;
        int exitCode;
        const char* message;
    } cases[] = {
        {"same", "Секрет 7", "Секрет 7", 0, "Пароль выхода сохранён"},
        {"different", "Секрет 7", "Секрет 8", 1, "Пароли не совпадают"},
    };
    for (const auto& c : cases) {
        const std::string file = Path(std::string(c.name) + "-exit-password");
        Terminal terminal(file);
        ASSERT_TRUE(terminal.Started());
        // Typing has to wait for the prompt. Keys sent earlier could reach the terminal while its
        // echo is still on, and the password would then show up in the captured output.
        ASSERT_TRUE(terminal.WaitFor("Новый пароль выхода: ")) << terminal.Seen();
        EXPECT_FALSE(terminal.EchoOn()) << c.name;
        terminal.Type(c.first + "\n");
        ASSERT_TRUE(terminal.WaitFor("Повторите пароль: ")) << terminal.Seen();
        terminal.Type(c.second + "\n");
        const int status = terminal.Finish();
        ASSERT_TRUE(WIFEXITED(status)) << c.name << ": " << terminal.Seen();
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.name << ": " << terminal.Seen();
        EXPECT_TRUE(terminal.EchoOn()) << c.name << ": echo not switched back on";
        EXPECT_NE(terminal.Seen().find(c.message), std::string::npos) << terminal.Seen();
        // The captured text holds what the tool printed and what the terminal echoed, so one
        // search covers both ways of showing the password.
        EXPECT_EQ(terminal.Seen().find("Секрет"), std::string::npos)
            << c.name << ": password echoed";
        if (c.exitCode == 0)
            EXPECT_TRUE(PasswordSetting::Load(file).Matches(Ansi(c.first)));
        else
            EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(SecretTest, ToolInterruptedOnTerminalSwitchesEchoBackOn) {
    const std::string file = Path("exit-password");
    Terminal terminal(file);
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitFor("Новый пароль выхода: ")) << terminal.Seen();
    terminal.Type("Секрет\x03"); // Ctrl+C halfway through the password
    const int status = terminal.Finish();
    // The tool has to die of the signal itself, not leave with an ordinary exit code, and still
    // restore the echo first. A calling shell can then see that it was interrupted, and the user
    // does not go on typing blind.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << terminal.Seen();
    EXPECT_TRUE(terminal.EchoOn());
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
