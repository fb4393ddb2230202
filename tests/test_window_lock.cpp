// SPDX-License-Identifier: GPL-3.0-or-later
// The exit lock holds: guessing at the dialog is slowed down, the edit takes
// only what the code page has, and the termination signals become close
// requests. Time moves only when the test advances the clock.
#include "window_fixture.h"

#include "platform/window/signals.h"

#include <QApplication>
#include <QClipboard>

#include <csignal>

namespace {

const std::string kPrompt = "Введите пароль на право выхода";

void Settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class LockTest : public WindowTest {
protected:
    // The program started and the dialog opened by "Выход ".
    void OpenDialog() {
        if (!Form1) StartProgram();
        Settle();
        Click(Form1->SpeedButton3);
        Settle();
        ASSERT_TRUE(Form2->Visible());
        ASSERT_FALSE(Form1->Enabled());
    }

    static void SetEdit(const char* text) { Form2->MaskEdit1->SetText(text); }
    static std::string Prompt() { return U(Form2->Label1->Caption()); }
    static bool Ended() { return vcl::Application->Terminated(); }
    static bool KeyboardInEdit() { return QApplication::focusWidget() == Form2->MaskEdit1; }

    // One wrong password, confirmed by "Ок ".
    static void Wrong() {
        SetEdit("1111");
        Click(Form2->SpeedButton1);
        Settle();
    }
};

TEST_F(LockTest, WaitsGrowFromTheThirdWrongPassword) {
    OpenDialog();
    // clang-format off
    const struct {
        int attempt;
        int wait; // seconds before the next check runs; 0: none
    } schedule[] = {
        {1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 4}, {6, 8}, {7, 16}, {8, 30}, {9, 30}, {10, 30},
    };
    // clang-format on
    for (const auto& row : schedule) {
        Wrong();
        ASSERT_FALSE(Ended()) << row.attempt;
        if (row.wait == 0) {
            EXPECT_EQ(Prompt(), kPrompt) << row.attempt;
            continue;
        }
        EXPECT_EQ(Prompt(), "Подождите " + std::to_string(row.wait) + " с") << row.attempt;
        // Just before the wait ends, the right password still checks nothing,
        // and neither does a wrong one count.
        clock.Advance(row.wait * 1000 - 1);
        EXPECT_EQ(Prompt(), "Подождите 1 с") << row.attempt;
        SetEdit("9264");
        Click(Form2->SpeedButton1);
        Settle();
        EXPECT_FALSE(Ended()) << row.attempt;
        Wrong();
        clock.Advance(1);
        EXPECT_EQ(Prompt(), kPrompt) << row.attempt;
    }
    // After the longest wait, the right password works at once.
    SetEdit("9264");
    Click(Form2->SpeedButton1);
    EXPECT_TRUE(Ended());
}

TEST_F(LockTest, WaitShowsWholeSecondsLeftRoundedUp) {
    OpenDialog();
    for (int i = 0; i < 6; ++i) { // the sixth wrong password: 8 s
        clock.Advance(30000);
        Wrong();
    }
    // clang-format off
    const struct {
        int atMs;
        const char* shown;
    } steps[] = {
        {0, "Подождите 8 с"}, {500, "Подождите 8 с"}, {1000, "Подождите 7 с"},
        {1999, "Подождите 7 с"}, {7000, "Подождите 1 с"}, {7999, "Подождите 1 с"},
        {8000, "Введите пароль на право выхода"}, {20000, "Введите пароль на право выхода"},
    };
    // clang-format on
    std::int64_t at = 0;
    for (const auto& step : steps) {
        clock.Advance(step.atMs - at);
        at = step.atMs;
        EXPECT_EQ(Prompt(), step.shown) << step.atMs << " ms";
    }
}

TEST_F(LockTest, DuringAWaitOkAndEnterCheckNothingButTheWayBackWorks) {
    OpenDialog();
    for (int i = 0; i < 3; ++i)
        Wrong();
    ASSERT_EQ(Prompt(), "Подождите 1 с");

    SetEdit("9264");
    Click(Form2->SpeedButton1);
    Key(Form2->MaskEdit1, Qt::Key_Return);
    Settle();
    EXPECT_FALSE(Ended());
    EXPECT_FALSE(Form1->ExitAllowed);
    EXPECT_EQ(Form2->MaskEdit1->Text(), "9264");
    EXPECT_TRUE(KeyboardInEdit());
    // Typing goes on during the wait.
    Type(Form2->MaskEdit1, "5");
    EXPECT_EQ(Form2->MaskEdit1->Text(), "92645");

    // Esc leaves the dialog as always, keeping the text.
    Key(Form2->MaskEdit1, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(Form1->Enabled());
    EXPECT_EQ(Form2->MaskEdit1->Text(), "92645");

    // "Отмена" too, and it empties the edit.
    OpenDialog();
    Click(Form2->SpeedButton2);
    Settle();
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(Form1->Enabled());
    EXPECT_EQ(Form2->MaskEdit1->Text(), "");
    EXPECT_FALSE(Ended());
}

TEST_F(LockTest, CancellingResetsNeitherTheCountNorTheWait) {
    OpenDialog();
    for (int i = 0; i < 4; ++i) { // the fourth: 2 s
        clock.Advance(30000);
        Wrong();
    }
    Click(Form2->SpeedButton2);
    Settle();
    ASSERT_FALSE(Form2->Visible());

    OpenDialog();
    EXPECT_EQ(Prompt(), "Подождите 2 с");
    SetEdit("9264");
    Key(Form2->MaskEdit1, Qt::Key_Return);
    EXPECT_FALSE(Ended());
    clock.Advance(2000);
    EXPECT_EQ(Prompt(), kPrompt);

    // The fifth wrong password in a row, across the cancel: 4 s.
    Wrong();
    EXPECT_EQ(Prompt(), "Подождите 4 с");
    clock.Advance(4000);
    SetEdit("9264");
    Key(Form2->MaskEdit1, Qt::Key_Return);
    EXPECT_TRUE(Ended());
}

TEST_F(LockTest, EditTakesOnlyWhatWindows1251Has) {
    OpenDialog();
    QTest::sendKeyEvent(QTest::Click, Form2->MaskEdit1, Qt::Key_A, QString("a"), Qt::NoModifier);
    for (const char* c : {"日", "😀", "b", "Ё", "€", "ǅ"})
        QTest::sendKeyEvent(QTest::Click, Form2->MaskEdit1, Qt::Key_unknown, QString::fromUtf8(c),
                            Qt::NoModifier);
    EXPECT_EQ(U(Form2->MaskEdit1->Text()), "abЁ€");
    EXPECT_EQ(Form2->MaskEdit1->displayText().toStdString(), "****");

    // A paste keeps the characters the code page has, at the cursor.
    Form2->MaskEdit1->setCursorPosition(1);
    QApplication::clipboard()->setText(QString::fromUtf8("x日y№"));
    Form2->MaskEdit1->paste();
    EXPECT_EQ(U(Form2->MaskEdit1->Text()), "axy№bЁ€");
    EXPECT_EQ(Form2->MaskEdit1->cursorPosition(), 4);

    // "a?b" is not what "a日b" becomes: the password "a?b" stays unmatched.
    const std::string path = Folder() + "/exit-password";
    vcl::WriteSetting(path, vcl::HashPassword("a?b"));
    ExitPassword = vcl::PasswordSetting::Load(path);
    Form2->MaskEdit1->SetText("");
    Type(Form2->MaskEdit1, "a");
    QTest::sendKeyEvent(QTest::Click, Form2->MaskEdit1, Qt::Key_unknown, QString::fromUtf8("日"),
                        Qt::NoModifier);
    Type(Form2->MaskEdit1, "b");
    Click(Form2->SpeedButton1);
    EXPECT_FALSE(Ended());
    EXPECT_EQ(Form2->MaskEdit1->Text(), "ab");
}

// The signals reach the program through the event loop and bring the dialog,
// as a close request from the window system does.
#ifndef _WIN32
TEST_F(LockTest, TerminationSignalsAreCloseRequests) {
    StartProgram();
    Settle();
    vcl::TerminationSignals terminationSignals;
    int caught = 0;
    terminationSignals.OnSignal = [&](int) {
        ++caught;
        Form1->close();
    };
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_FALSE(Form2->Visible()) << "handled inside the signal handler: " << signal;
        Settle();
        EXPECT_TRUE(Form2->Visible()) << signal;
        EXPECT_FALSE(Ended()) << signal;
        EXPECT_TRUE(Form1->Visible()) << signal;
        Click(Form2->SpeedButton2);
        Settle();
        EXPECT_FALSE(Form2->Visible()) << signal;
    }
    EXPECT_EQ(caught, 4);

    // After the right password, the program ends.
    ::raise(SIGTERM);
    Settle();
    ASSERT_TRUE(Form2->Visible());
    SetEdit("9264");
    Click(Form2->SpeedButton1);
    EXPECT_TRUE(Ended());
}
#endif

} // namespace
