// SPDX-License-Identifier: GPL-3.0-or-later
// The flat buttons of both windows click only when the left mouse button is
// released over them; and nested error reports hand the always-on-top place
// back only when the outermost box closes.
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

namespace {

vcl::TSpeedButton* Button(QWidget* form, const char* name) {
    auto* button = form->findChild<vcl::TSpeedButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

bool OnTop(QWidget* form) {
    return form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

class FlatButtonTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        StartProgram();
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    // Press and release over a button; the release at its centre or just
    // beyond its right edge.
    static void PressAndRelease(QWidget* button, Qt::MouseButton b, bool releaseOver) {
        const QPoint centre = button->rect().center();
        const QPoint off(button->width() + 5, centre.y());
        QTest::mousePress(button, b, {}, centre);
        QTest::mouseRelease(button, b, {}, releaseOver ? centre : off);
        QApplication::processEvents();
    }
    void OpenDialog() {
        QTest::mouseClick(Button(Form1, "SpeedButton3"), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(Form2->Visible());
    }
};

enum class Which { Exit, Ok, Cancel };

TEST_F(FlatButtonTest, OnlyALeftReleaseOverTheButtonClicks) {
    const struct {
        Which which;
        Qt::MouseButton button;
        bool releaseOver;
        bool clicks;
    } cases[] = {
        // clang-format off
        {Which::Exit,   Qt::LeftButton,   true,  true},
        {Which::Exit,   Qt::LeftButton,   false, false},
        {Which::Exit,   Qt::RightButton,  true,  false},
        {Which::Exit,   Qt::MiddleButton, true,  false},
        {Which::Ok,     Qt::LeftButton,   true,  true},
        {Which::Ok,     Qt::LeftButton,   false, false},
        {Which::Ok,     Qt::RightButton,  true,  false},
        {Which::Ok,     Qt::MiddleButton, true,  false},
        {Which::Cancel, Qt::LeftButton,   true,  true},
        {Which::Cancel, Qt::LeftButton,   false, false},
        {Which::Cancel, Qt::RightButton,  true,  false},
        {Which::Cancel, Qt::MiddleButton, true,  false},
        // clang-format on
    };
    const char* names[] = {"Выход ", "Ок ", "Отмена"};
    for (const auto& c : cases) {
        const char* name = names[static_cast<int>(c.which)];
        SCOPED_TRACE(std::string(name) + " button " + std::to_string(c.button) +
                     (c.releaseOver ? " released over it" : " released off it"));
        // Each row starts from a fresh program.
        EndProgram();
        StartProgram();
        switch (c.which) {
        case Which::Exit: {
            vcl::TSpeedButton* exit = Button(Form1, "SpeedButton3");
            ASSERT_EQ(U(exit->Caption()), name);
            PressAndRelease(exit, c.button, c.releaseOver);
            // A click asks for the password.
            EXPECT_EQ(Form2->Visible(), c.clicks);
            EXPECT_EQ(Form1->Enabled(), !c.clicks);
            break;
        }
        case Which::Ok: {
            OpenDialog();
            vcl::TSpeedButton* ok = Button(Form2, "SpeedButton1");
            ASSERT_EQ(U(ok->Caption()), name);
            Type(Form2->MaskEdit1, "9264");
            PressAndRelease(ok, c.button, c.releaseOver);
            // A click checks the right password: the program ends.
            EXPECT_EQ(vcl::Application->Terminated(), c.clicks);
            break;
        }
        case Which::Cancel: {
            OpenDialog();
            vcl::TSpeedButton* cancel = Button(Form2, "SpeedButton2");
            ASSERT_EQ(U(cancel->Caption()), name);
            PressAndRelease(cancel, c.button, c.releaseOver);
            // A click closes the dialog and gives the quiz back.
            EXPECT_EQ(Form2->Visible(), !c.clicks);
            EXPECT_EQ(Form1->Enabled(), c.clicks);
            break;
        }
        }
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

// --- nested error reports -------------------------------------------------------------

class ErrorBoxTest : public WindowTest {};

// Runs step once the box now opening is up, then closes it with its button.
void WhenTheBoxIsUp(std::function<void()> step) {
    QTimer::singleShot(0, [step = std::move(step)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        step();
        box->button(QMessageBox::Ok)->click();
    });
}

// A box belongs to the window it comes from, stays on top above it, and the
// quiz keeps its on-top place beneath it.
TEST_F(ErrorBoxTest, BoxesLieAboveTheWindowTheyComeFrom) {
    StartProgram();
    vcl::Application->SetErrorSink(nullptr); // real boxes
    ASSERT_TRUE(OnTop(Form1));
    std::vector<std::string> seen;
    auto look = [&](const char* when) {
        std::string line =
            std::string(when) + (OnTop(Form1) ? ": quiz on top" : ": quiz not on top");
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            const QWidget* owner = box->parentWidget();
            line += owner == Form1 ? ", box of the quiz"
                    : owner        ? ", box of a box"
                                   : ", box of nobody";
            line += OnTop(box) ? " on top" : " not on top";
        }
        seen.push_back(line);
    };
    WhenTheBoxIsUp([&] {
        look("outer open");
        WhenTheBoxIsUp([&] { look("inner open"); });
        vcl::Application->ShowErrorText(vcl::Ansi("Второе"));
        look("inner closed");
    });
    vcl::Application->ShowErrorText(vcl::Ansi("Первое"));
    look("outer closed");
    const std::vector<std::string> expected = {
        // clang-format off
        "outer open: quiz on top, box of the quiz on top",
        "inner open: quiz on top, box of a box on top",
        "inner closed: quiz on top, box of the quiz on top",
        "outer closed: quiz on top",
        // clang-format on
    };
    EXPECT_EQ(seen, expected);
    // The dialog was not on top before: the boxes leave it so.
    EXPECT_FALSE(OnTop(Form2));
}

} // namespace
