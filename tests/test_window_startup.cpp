// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the order of the first showing, what a damaged quiz folder does
// to it, later showings, and when the main window's activation handler runs.
#include "platform/runtime/licence.h"
#include "tool_run.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <filesystem>

namespace {

std::string Utf8(const std::string& ansi) {
    return vcl::FromAnsi(ansi).toStdString();
}

bool IsForm1(QObject* object) {
    return object->isWidgetType() && object->objectName() == "Form1";
}

// What the main window looked like when the window system was told about it.
class FirstShowingProbe : public QObject {
public:
    FirstShowingProbe() { qApp->installEventFilter(this); }
    ~FirstShowingProbe() override { qApp->removeEventFilter(this); }

    struct AtShow {
        bool seen = false;
        bool nativeVisible = true;
        std::string progress, question;
        bool backgroundLoaded = true;
        bool dialogExisted = true;
        QPoint place;
    } show;
    struct AtPaint {
        bool seen = false;
        bool picturesLoaded = false;
    } firstPaint;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!IsForm1(object)) return false;
        if (event->type() == QEvent::Show && !show.seen) {
            show.seen = true;
            show.nativeVisible = Form1->windowHandle() && Form1->windowHandle()->isVisible();
            show.progress = Utf8(Find<vcl::TLabel>("Label2")->Caption());
            show.question = Utf8(Find<vcl::TLabel>("Label7")->Caption());
            show.backgroundLoaded = !Find<vcl::TImage>("Image1")->Picture().isNull();
            show.dialogExisted = Form2 != nullptr;
            show.place = Form1->pos(); // not yet shown: the place it will appear at
        }
        if (event->type() == QEvent::Paint && !firstPaint.seen) {
            firstPaint.seen = true;
            firstPaint.picturesLoaded = !Find<vcl::TImage>("Image1")->Picture().isNull() &&
                                        !Find<vcl::TImage>("Image6")->Picture().isNull();
        }
        return false;
    }
};

// Counts the main window's paint events that show a given state.
class PaintProbe : public QObject {
public:
    explicit PaintProbe(std::function<bool()> state) : state_(std::move(state)) {
        qApp->installEventFilter(this);
    }
    ~PaintProbe() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (IsForm1(object) && event->type() == QEvent::Paint && state_()) ++paints;
        return false;
    }

private:
    std::function<bool()> state_;
};

class StartUpTest : public WindowTest {
protected:
    // Sets ExitAllowed, which only the activation handler clears: the
    // handler ran since exactly when it reads false again.
    void ArmActivationProbe() { Form1->ExitAllowed = true; }
    bool Activated() const { return !Form1->ExitAllowed; }

    // The exit dialog opened with the exit button and left with "Отмена":
    // the focus moves from the dialog back to the main window.
    void OpenAndCancelExitDialog() {
        Click(Find<vcl::TSpeedButton>("SpeedButton3"));
        ASSERT_TRUE(Form2->Visible());
        Click(Find<vcl::TSpeedButton>(Form2, "SpeedButton2"));
        ASSERT_FALSE(Form2->Visible());
    }
};

TEST_F(StartUpTest, PutsQuestionOneOnTheWindow) {
    StartProgram();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "Вопрос 1 из 4");
    EXPECT_EQ(U(Find<vcl::TLabel>("Label7")->Caption()), "Какого цвета снег?");
    EXPECT_EQ(Quiz.QuestionNo, 2);
    EXPECT_EQ(Form1->FormStyle(), vcl::fsStayOnTop);
    EXPECT_TRUE(Form1->Visible());
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(vcl::Application->MainForm(), Form1);
    EXPECT_EQ(vcl::TForm::LastFocused(), Form1);
    EXPECT_FALSE(Form1->ExitAllowed);
    EXPECT_TRUE(Quiz.TestFile.IsOpen());
    // The activation handler loaded both pictures; the boxes took their sizes.
    EXPECT_EQ(Find<vcl::TImage>("Image1")->Picture().size(), QSize(588, 375));
    EXPECT_EQ(Find<vcl::TImage>("Image6")->Picture().size(), QSize(80, 120));
    // No tick has been handled yet.
    EXPECT_EQ(U(Form1->Caption()), "Викторикс ");
    clock.Advance(5000);
    EXPECT_EQ(ClockText(), "00:05");
}

TEST_F(StartUpTest, QuestionOneIsOnTheWindowBeforeItAppears) {
    FirstShowingProbe probe;
    StartProgram();
    ASSERT_TRUE(probe.show.seen);
    EXPECT_FALSE(probe.show.nativeVisible)
        << "shown to the window system only after the show handler";
    EXPECT_EQ(probe.show.progress, "Вопрос 1 из 4");
    EXPECT_EQ(probe.show.question, "Какого цвета снег?");
    EXPECT_FALSE(probe.show.backgroundLoaded)
        << "the activation handler runs after the show handler";
    EXPECT_FALSE(probe.show.dialogExisted);
    EXPECT_EQ(probe.show.place, QPoint(Form1->Left(), Form1->Top())) << "centred before it appears";
    // A person never sees the window without its pictures: the activation
    // handler has loaded them before the window is first painted.
    QCoreApplication::processEvents();
    ASSERT_TRUE(probe.firstPaint.seen);
    EXPECT_TRUE(probe.firstPaint.picturesLoaded);
}

TEST_F(StartUpTest, ExitDialogDoesNotExistDuringTheFirstShowing) {
    // Reports raised by the activation handler tell when it ran.
    RemoveFile("12.jpg");
    std::vector<bool> dialogExisted;
    vcl::Application->SetErrorSink([&](const vcl::AnsiString& text) {
        errors.push_back(U(text));
        dialogExisted.push_back(Form2 != nullptr);
    });
    StartProgram();
    EXPECT_EQ(errors, (std::vector<std::string>{"Cannot open file 12.jpg."}));
    EXPECT_EQ(dialogExisted, (std::vector<bool>{false}));
    EXPECT_FALSE(Form2->Visible());
}

// --- a damaged quiz folder ------------------------------------------------------

struct Failure {
    const char* name;
    const char* remove; // file taken away, or nullptr
    const char* bank;   // UTF-8 text of "Tests.dat", or nullptr for the default bank
    std::vector<std::string> reports;
    bool quizStarted;
    bool cornerLoaded, backgroundLoaded;
    bool bankOpen;
    const char* afterOneSecond; // the clock's text
};

void PrintTo(const Failure& row, std::ostream* os) {
    *os << row.name;
}

// The activation handler stops at opening the bank after the pictures and the
// minutes text; a missing picture stops it at its first step (no background,
// the minutes text still empty). A refused bank is read to the failing line.
// clang-format off
const Failure failures[] = {
    // name                  remove          bank                                         reports                                           quiz   corner background bank   clock
    {"Fine",                 nullptr,        nullptr,                                     {},                                               true,  true,  true,      true,  "00:01"},
    {"MissingBank",          "Tests.dat",    nullptr,                                     {"File not found.", "File not found."},           false, true,  true,      false, "00:01"},
    {"MissingCornerPicture", "12.jpg",       nullptr,                                     {"Cannot open file 12.jpg."},                     true,  false, false,     true,  "0:01"},
    {"MissingBackground",    "Backgrnd.jpg", nullptr,                                     {"Cannot open file Backgrnd.jpg."},               true,  true,  false,     true,  "0:01"},
    {"CountNotANumber",      nullptr,        "1\r\nВопрос?\r\nx\r\nДа\r\nНет\r\n\r\n", {"'x' is not a valid integer value."},            false, true,  true,      true,  "00:01"},
};
// clang-format on

class StartUpFailureTest : public WindowTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(StartUpFailureTest, ShowsWhatTheDesignSays) {
    const Failure& row = GetParam();
    if (row.remove) RemoveFile(row.remove);
    if (row.bank) WriteBank(row.bank);
    StartProgram();
    EXPECT_EQ(errors, row.reports);
    ASSERT_TRUE(Form1->Visible()) << "the showing goes on after a failure";
    EXPECT_EQ(vcl::TForm::LastFocused(), Form1);
    EXPECT_EQ(QuizStarted(), row.quizStarted);
    if (!row.quizStarted) {
        EXPECT_EQ(Quiz.QuestionNo, 0);
        EXPECT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "12");
        EXPECT_EQ(U(Find<vcl::TLabel>("Label7")->Caption()), "Вопрос");
        EXPECT_EQ(U(Find<vcl::TLabel>("Label3")->Caption()), "Ответ 1");
        EXPECT_EQ(U(Find<vcl::TLabel>("Label4")->Caption()), "Ответ 2");
        EXPECT_EQ(U(Find<vcl::TLabel>("Label5")->Caption()), "Ответ 3");
        EXPECT_EQ(U(Find<vcl::TLabel>("Label6")->Caption()), "Ответ 4");
    } else {
        EXPECT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "Вопрос 1 из 4");
    }
    // Tiles A and B with their texts; C and D hidden either way (the default
    // bank's question 1 has two answers); the result display hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{
             Find<vcl::TImage>("Image2"), Find<vcl::TImage>("Image3"), Find<vcl::TLabel>("Label3"),
             Find<vcl::TLabel>("Label4"), Find<vcl::TLabel>("Label7"), Find<vcl::TLabel>("Label2")})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{
             Find<vcl::TImage>("Image4"), Find<vcl::TImage>("Image5"), Find<vcl::TLabel>("Label5"),
             Find<vcl::TLabel>("Label6"), Find<vcl::TLabel>("Label8"), Find<vcl::TLabel>("Label9"),
             Find<vcl::TLabel>("Label10"), Find<vcl::TBevel>("Bevel1"), Find<vcl::TImage>("Image7"),
             Find<vcl::TImage>("Image8")})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(Find<vcl::TImage>("Image6")->Picture().isNull(), !row.cornerLoaded);
    EXPECT_EQ(Find<vcl::TImage>("Image1")->Picture().isNull(), !row.backgroundLoaded);
    EXPECT_EQ(Quiz.TestFile.IsOpen(), row.bankOpen);
    clock.Advance(1000);
    EXPECT_EQ(ClockText(), row.afterOneSecond);
}

INSTANTIATE_TEST_SUITE_P(Folders, StartUpFailureTest, ::testing::ValuesIn(failures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, BankThatIsAFolderIsRefusedTwice) {
    RemoveFile("Tests.dat");
    std::filesystem::create_directory(FolderPath() / "Tests.dat");
    StartProgram();
    EXPECT_EQ(errors, (std::vector<std::string>{"File access denied.", "File access denied."}));
    EXPECT_FALSE(QuizStarted());
    EXPECT_EQ(U(Find<vcl::TLabel>("Label7")->Caption()), "Вопрос");
}

// --- later showings and activations -------------------------------------------------

// The bank is written anew while the program holds it open: Windows refuses that.
#ifndef _WIN32
TEST_F(StartUpTest, LaterShowingNeitherReloadsNorRestarts) {
    StartProgram();
    Answer(true);
    ASSERT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "Вопрос 2 из 4");
    WriteBank("1\r\nДругой вопрос\r\n2\r\nДа\r\nНет\r\n\r\n");
    Form1->SetPlace(5, 7);
    Form1->Hide();
    Form1->Show();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "Вопрос 2 из 4");
    EXPECT_EQ(U(Find<vcl::TLabel>("Label7")->Caption()), "Сколько ног у паука?");
    EXPECT_EQ(Quiz.QuestionNo, 3);
    EXPECT_EQ(Quiz.RightCount, 1);
    EXPECT_EQ(Quiz.QuestionCount, 4);
    EXPECT_EQ(QPoint(Form1->Left(), Form1->Top()), QPoint(5, 7))
        << "centred at the first showing only";
}
#endif

TEST_F(StartUpTest, ComingBackFromAnotherProgramRunsNoActivation) {
    StartProgram();
    QCoreApplication::processEvents();
    clock.Advance(5000);
    RemoveFile("12.jpg"); // an activation would report it
    ArmActivationProbe();

    QWidget other; // another program's window
    other.setWindowTitle("other");
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(other.isActiveWindow());
    Form1->activateWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form1->isActiveWindow());
    // The same once more as bare window-system notifications.
    QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(Form1, &deactivate);
    QCoreApplication::sendEvent(Form1, &activate);

    EXPECT_FALSE(Activated());
    EXPECT_TRUE(errors.empty()) << errors.front();
    clock.Advance(1000);
    EXPECT_EQ(ClockText(), "00:06") << "the clock was not reset";
}

TEST_F(StartUpTest, ClosingAnErrorBoxRunsNoActivation) {
    StartProgram();
    QCoreApplication::processEvents();
    RemoveFile("12.jpg");
    ArmActivationProbe();
    vcl::Application->SetErrorSink(nullptr); // a real box this time

    struct Seen {
        bool box = false;
        std::string caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        bool mainOnTop = true;
    } seen;
    int attempts = 100; // the box comes up within a few events
    std::function<void()> closeBox = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (--attempts > 0) QTimer::singleShot(0, closeBox);
            return;
        }
        seen.box = true;
        seen.caption = box->windowTitle().toStdString();
        seen.text = box->text().toStdString();
        seen.icon = box->icon();
        seen.buttons = static_cast<int>(box->buttons().size());
        seen.mainOnTop = Form1->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->buttons().front()->click();
        // Record from here on: an activation would report the missing picture.
        vcl::Application->SetErrorSink(
            [this](const vcl::AnsiString& text) { errors.push_back(U(text)); });
    };
    QTimer::singleShot(0, closeBox);
    vcl::Dispatch([] { throw vcl::Exception("File not found"); });
    while (attempts > 0 && !seen.box)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents(); // the focus returns to the main window

    ASSERT_TRUE(seen.box);
    EXPECT_EQ(seen.caption, "Викторикс");
    EXPECT_EQ(seen.text, "File not found.");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.mainOnTop) << "the main window stays on top beneath the box";
    EXPECT_TRUE(Form1->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(Form1->isActiveWindow()) << "the focus goes back to the window that had it";
    Form1->activateWindow(); // as a window manager would do it
    QCoreApplication::processEvents();
    ASSERT_TRUE(Form1->isActiveWindow());
    EXPECT_FALSE(Activated());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(StartUpTest, LeavingTheExitDialogRunsTheActivation) {
    StartProgram();
    QCoreApplication::processEvents(); // the window system shows the window
    clock.Advance(65000);
    ASSERT_EQ(ClockText(), "01:05");
    // Pictures are read anew: a new corner picture takes its own size.
    QImage square(60, 60, QImage::Format_RGB32);
    square.fill(Qt::darkCyan);
    ASSERT_TRUE(square.save(QString::fromStdString(Folder() + "/12.jpg"), "JPG"));
    ArmActivationProbe();
    Click(Find<vcl::TSpeedButton>("SpeedButton3"));
    ASSERT_TRUE(Form2->Visible());
    PaintProbe repaint([] { return Find<vcl::TImage>("Image6")->size() == QSize(60, 60); });
    Click(Find<vcl::TSpeedButton>(
        Form2, "SpeedButton2")); // no event loop runs here: only the handler paints
    ASSERT_FALSE(Form2->Visible());
    EXPECT_TRUE(Activated());
    EXPECT_GE(repaint.paints, 1) << "the new picture is painted at once";
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Find<vcl::TImage>("Image6")->size(), QSize(60, 60));
    EXPECT_TRUE(Quiz.TestFile.IsOpen());
    EXPECT_EQ(ClockText(), "01:05") << "the caption waits for the next tick";
    clock.Advance(1000);
    EXPECT_EQ(ClockText(), "00:01");
}

// An activation that stops early leaves the clock counting from where it was.
struct Reactivation {
    const char* name;
    const char* remove;
    const char* report;
    const char* afterOneSecond;
};

void PrintTo(const Reactivation& row, std::ostream* os) {
    *os << row.name;
}

class ReactivationTest : public StartUpTest, public ::testing::WithParamInterface<Reactivation> {};

TEST_P(ReactivationTest, StopsAtTheMissingFile) {
    const Reactivation& row = GetParam();
    StartProgram();
    clock.Advance(5000);
    RemoveFile(row.remove);
    OpenAndCancelExitDialog();
    EXPECT_EQ(errors, std::vector<std::string>{row.report});
    clock.Advance(1000);
    EXPECT_EQ(ClockText(), row.afterOneSecond);
}

const Reactivation reactivations[] = {
#ifndef _WIN32 // Windows keeps the open bank from being deleted
    {"Bank", "Tests.dat", "File not found.", "00:06"},
#endif
    {"Corner", "12.jpg", "Cannot open file 12.jpg.", "00:06"},
    {"Background", "Backgrnd.jpg", "Cannot open file Backgrnd.jpg.", "00:06"},
};

INSTANTIATE_TEST_SUITE_P(Files, ReactivationTest, ::testing::ValuesIn(reactivations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, ExitWithPassword) {
    StartProgram();
    Click(Find<vcl::TSpeedButton>("SpeedButton3"));
    ASSERT_TRUE(Form2->Visible());
    EXPECT_FALSE(Form1->Enabled());
    Type(Find<vcl::TMaskEdit>(Form2, "MaskEdit1"), "9264");
    Key(Find<vcl::TMaskEdit>(Form2, "MaskEdit1"), Qt::Key_Return);
    EXPECT_TRUE(vcl::Application->Terminated());
}

// --- the program's command line -------------------------------------------------

// The quiz reads no command line of its own: --help and --version answer and
// stop, anything else is refused before a window opens.
TEST(CommandLine, HelpAndVersionAnswerAndAnythingElseIsRefused) {
    const ToolRun help = RunTool(VIKTORIKS_APP, ".", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Использование: viktoriks", 0), 0u) << help.out;
    for (const char* word : {"--help", "--version", "Tests.dat", "viktoriks-passwd"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    const ToolRun version = RunTool(VIKTORIKS_APP, ".", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("viktoriks " VIKTORIKS_VERSION "\n") + vcl::kLicenceText);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } wrong[] = {
        {{"--bogus"}, "Неизвестный параметр «--bogus»"},
        {{"-x"}, "Неизвестный параметр «-x»"},
        {{"Tests.dat"}, "Неизвестный параметр «Tests.dat»"},
        {{"--versions"}, "Неизвестный параметр «--versions»"},
    };
    for (const auto& w : wrong) {
        const ToolRun run = RunTool(VIKTORIKS_APP, ".", w.args);
        EXPECT_EQ(run.status, 2) << w.message;
        EXPECT_EQ(run.out, "") << w.message;
        EXPECT_NE(run.err.find(w.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Справка: viktoriks --help"), std::string::npos) << run.err;
    }
}

} // namespace
