// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the lesson from the administrator: SIGUSR1 sent by root ends
// the quiz as the right password does, with the unfinished record written
// first; the same signal from the pupil's own account does nothing at all.
#include "platform/runtime/records.h"
#include "platform/window/stoprequest.h"
#include "tempdir.h"
#include "ui/ResultsJournal.h"
#include "unprivileged.h"
#include "window_fixture.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <filesystem>
#include <sys/syscall.h>

namespace fs = std::filesystem;

namespace {

class StopTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        stop_ = std::make_unique<vcl::StopRequests>();
        stop_->OnStop = [] {
            if (Form1 && Form2) LeaveProgram();
        };
    }
    void TearDown() override {
        stop_.reset();
        WindowTest::TearDown();
    }
    // Handles events until the program has ended or the deadline passed.
    static bool EndsWithin(int ms) {
        QDeadlineTimer deadline(ms);
        while (!vcl::Application->Terminated() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return vcl::Application->Terminated();
    }
    void AnswerFirst() { Click(Find<vcl::TImage>(Form1, "Image2")); }

private:
    std::unique_ptr<vcl::StopRequests> stop_;
};

TEST_F(StopTest, RootsSignalEndsTheQuizAfterWritingTheUnfinishedRecord) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may send the stop";
    TempDir results, state;
    JournalSession journal(results.Path().string(), state / "unsent", vcl::SystemRecordStore());
    StartProgram();
    journal.Begin();
    AnswerFirst();
    ASSERT_FALSE(vcl::Application->Terminated());

    ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);
    ASSERT_TRUE(EndsWithin(10000)) << "root's stop did not end the program";
    EXPECT_FALSE(Form2->isVisible()) << "the stop did not leave as the password does";
    ASSERT_TRUE(journal.WaitDelivered(20000));
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(results.Path()))
        files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    QFile file(QString::fromStdString(files[0].string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject r = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_FALSE(r["finished"].toBool());
    EXPECT_EQ(r["answers"].toArray().size(), 1);
}

TEST_F(StopTest, APupilsOwnSignalDoesNothing) {
    // The run as the pupil starts where the pupil may go, then goes into a
    // quiz folder of its own.
    ASSERT_EQ(::chdir("/"), 0);
    if (RerunAsUnprivilegedUser()) return;
    ASSERT_EQ(::chdir(Folder().c_str()), 0);
    StartProgram();
    AnswerFirst();
    // kill(2) as the pupil, sigqueue as the pupil, and sigqueue with root
    // written into the signal's information by hand.
    ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);
    ASSERT_EQ(::sigqueue(::getpid(), SIGUSR1, sigval{}), 0);
    siginfo_t forged{};
    forged.si_signo = SIGUSR1;
    forged.si_code = SI_QUEUE;
    forged.si_pid = 1;
    forged.si_uid = 0;
    ASSERT_EQ(::syscall(SYS_rt_sigqueueinfo, ::getpid(), SIGUSR1, &forged), 0);

    EXPECT_FALSE(EndsWithin(500)) << "a pupil's signal ended the quiz";
    EXPECT_FALSE(Form1->ExitAllowed);
    EXPECT_FALSE(Form2->isVisible()) << "a pupil's signal opened the exit dialog";
    EXPECT_TRUE(Form1->isEnabled());
    EXPECT_EQ(CaptionOf("Label2"), "Вопрос 2 из 4");
}

} // namespace
