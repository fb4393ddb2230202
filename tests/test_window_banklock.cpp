// SPDX-License-Identifier: GPL-3.0-or-later
// A pupil's lock on "Tests.dat" cannot stop the quiz: the bank is readable by
// the pupil but not writable, a lock that needs only read access (flock -x)
// is no lock the quiz waits for, and a write lock needs the right to write.
// Meanwhile the quiz keeps writers that honour locks out of the bank, at
// start-up and across every activation.
#include "window_fixture.h"

#include <QApplication>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class PupilLock { Flock, WriteLock };

// A child process of the user "nobody" (when the test runs as root) that
// opens the bank for reading, as a pupil can, tries to take a lock of the
// kind and holds what it got until Release().
class Pupil {
public:
    Pupil(const std::string& bank, PupilLock kind) {
        const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
        const uid_t uid = nobody ? nobody->pw_uid : ::getuid();
        const gid_t gid = nobody ? nobody->pw_gid : ::getgid();
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            if (nobody && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                           ::setresuid(uid, uid, uid) != 0))
                ::_exit(2);
            char result = 'x'; // x: the bank could not be opened
            const int fd = ::open(bank.c_str(), O_RDONLY);
            if (fd >= 0) {
                int rc = -1;
                if (kind == PupilLock::Flock) rc = ::flock(fd, LOCK_EX | LOCK_NB);
                if (kind == PupilLock::WriteLock) {
                    struct flock range {};
                    range.l_type = F_WRLCK;
                    range.l_whence = SEEK_SET;
                    rc = ::fcntl(fd, F_OFD_SETLK, &range);
                }
                result = rc == 0 ? '1' : '0';
            }
            if (::write(ready[1], &result, 1) != 1) ::_exit(1);
            char c = 0;
            while (::read(hold[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        release_ = hold[1];
        if (::read(ready[0], &result_, 1) != 1) result_ = '?';
        ::close(ready[0]);
    }
    ~Pupil() { Release(); }
    Pupil(const Pupil&) = delete;
    Pupil& operator=(const Pupil&) = delete;

    bool Opened() const { return result_ == '0' || result_ == '1'; }
    bool GotLock() const { return result_ == '1'; }
    void Release() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    char result_ = '?';
};

// An editor that honours locks: it may write the bank and asks for a write
// lock before it does.
bool EditorCanLock(const std::string& bank) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(bank.c_str(), O_RDWR);
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        ::_exit(fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &range) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class BankLockTest : public WindowTest, public ::testing::WithParamInterface<PupilLock> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // As on a classroom machine: the pupil may read the bank, not write it.
        ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(Bank().c_str(), 0644), 0);
    }
    std::string Bank() const { return Folder() + "/Tests.dat"; }

    // "Выход ", then "Отмена": the main window's activation opens the bank anew.
    void OpenAndCancel() {
        Click(Find<vcl::TSpeedButton>("SpeedButton3"));
        Settle();
        ASSERT_TRUE(Form2->Visible());
        Click(Find<vcl::TSpeedButton>(Form2, "SpeedButton2"));
        Settle();
        ASSERT_FALSE(Form2->Visible());
    }
};

TEST_P(BankLockTest, PupilsLockStopsNeitherTheStartNorAnActivation) {
    const PupilLock kind = GetParam();
    {
        Pupil before(Bank(), kind);
        ASSERT_TRUE(before.Opened()) << "the pupil cannot read the bank";
        // flock needs only read access; a write lock needs a descriptor
        // open for writing, which the pupil cannot have.
        EXPECT_EQ(before.GotLock(), kind == PupilLock::Flock);
        StartProgram();
        Settle();
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(CaptionOf("Label7"), "Какого цвета снег?");
        EXPECT_TRUE(Quiz.TestFile.IsOpen());
        EXPECT_FALSE(EditorCanLock(Bank())) << "the bank is not held at start-up";
    }
    for (int visit = 1; visit <= 4; ++visit) {
        SCOPED_TRACE(visit);
        Pupil during(Bank(), kind);
        ASSERT_TRUE(during.Opened());
        EXPECT_EQ(during.GotLock(), kind == PupilLock::Flock);
        OpenAndCancel();
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_TRUE(Quiz.TestFile.IsOpen());
        EXPECT_FALSE(EditorCanLock(Bank())) << "the bank is not held after an activation";
        Answer(true);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    EXPECT_TRUE(Quiz.TestFinished);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BankLockTest,
                         ::testing::Values(PupilLock::Flock, PupilLock::WriteLock),
                         [](const auto& info) {
                             return std::string(info.param == PupilLock::Flock ? "FlockExclusive"
                                                                               : "FcntlWriteLock");
                         });

} // namespace
