// SPDX-License-Identifier: GPL-3.0-or-later
// The exit lock on the offscreen platform: every way into the exit dialog and
// out of it, driven through the real windows, with the handlers that run
// nested inside one event recorded in the order they run.
#include "window_fixture.h"

#include <QWindow>

#include "platform/runtime/secret.h"

#include <QApplication>
#include <QCloseEvent>
#include <optional>
#include <ostream>

using vcl::TForm;

namespace {

// What the user (or the window system) does; each is one event, after which
// the event loop runs what the event left queued.
enum class Ev {
    ExitButton,   // click on "Выход "
    EscMain,      // Esc on the main window
    OtherKeyMain, // a letter on the main window
    CloseMain,    // a close request reaching the main window
    ClickMain,    // a click on the main window that activates it
    Ok,           // click on "Ок "
    Enter,        // Enter in the edit
    Cancel,       // click on "Отмена"
    EscEdit,      // Esc in the edit
    CloseDialog,  // a close request reaching the dialog
};

enum class State { Quiz, Requested, Refused, Ended, Other };

const char* Name(State s) {
    switch (s) {
    case State::Quiz:
        return "Quiz";
    case State::Requested:
        return "Dialog requested";
    case State::Refused:
        return "Dialog after a refused close";
    case State::Ended:
        return "Ended";
    case State::Other:
        break;
    }
    return "none of the states";
}

void PrintTo(State s, std::ostream* os) {
    *os << Name(s);
}

void Settle() {
    // An activation handed from one window to another takes a round trip
    // through the window system's queue.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void SendClose(QWidget* window) {
    QCloseEvent close;
    QApplication::sendEvent(window, &close);
}

void Act(Ev ev) {
    switch (ev) {
    case Ev::ExitButton:
        QTest::mouseClick(Find<vcl::TSpeedButton>("SpeedButton3"), Qt::LeftButton);
        break;
    case Ev::EscMain:
        QTest::keyClick(Form1, Qt::Key_Escape);
        break;
    case Ev::OtherKeyMain:
        QTest::keyClick(Form1, Qt::Key_A);
        break;
    case Ev::CloseMain:
        SendClose(Form1);
        break;
    case Ev::ClickMain:
        Form1->activateWindow();
        break;
    case Ev::Ok:
        QTest::mouseClick(Find<vcl::TSpeedButton>(Form2, "SpeedButton1"), Qt::LeftButton);
        break;
    case Ev::Enter:
        QTest::keyClick(Find<vcl::TMaskEdit>(Form2, "MaskEdit1"), Qt::Key_Return);
        break;
    case Ev::Cancel:
        QTest::mouseClick(Find<vcl::TSpeedButton>(Form2, "SpeedButton2"), Qt::LeftButton);
        break;
    case Ev::EscEdit:
        QTest::keyClick(Find<vcl::TMaskEdit>(Form2, "MaskEdit1"), Qt::Key_Escape);
        break;
    case Ev::CloseDialog:
        SendClose(Form2);
        break;
    }
}

void Do(Ev ev) {
    Act(ev);
    Settle();
}

// Both windows' style and state, the edit's text and the two flags, e.g.
// "F1 top,en F2 norm,hid '12' +allowed +ended".
std::string Windows() {
    auto style = [](const TForm* f) { return f->FormStyle() == vcl::fsStayOnTop ? "top" : "norm"; };
    std::string s = std::string("F1 ") + style(Form1) + (Form1->Enabled() ? ",en" : ",dis") +
                    " F2 " + style(Form2) + (Form2->Visible() ? ",vis" : ",hid") + " '" +
                    vcl::FromAnsi(Find<vcl::TMaskEdit>(Form2, "MaskEdit1")->Text()).toStdString() +
                    "'";
    if (Form1->ExitAllowed) s += " +allowed";
    if (vcl::Application->Terminated()) s += " +ended";
    return s;
}

State Classify() {
    const bool f1Top = Form1->FormStyle() == vcl::fsStayOnTop;
    const bool f2Top = Form2->FormStyle() == vcl::fsStayOnTop;
    const bool f1Active = TForm::LastFocused() == Form1 && QApplication::activeWindow() == Form1;
    if (!Form1->Visible()) return State::Other; // the program never hides its main window
    if (vcl::Application->Terminated())
        return f1Top && Form1->Enabled() && !Form2->Visible() && !f2Top && f1Active ? State::Ended
                                                                                    : State::Other;
    if (Form1->ExitAllowed) return State::Other;
    if (f1Top && Form1->Enabled() && f1Active && !Form2->Visible() && !f2Top) return State::Quiz;
    if (!f1Top && !Form1->Enabled() && Form2->Visible() && f2Top && TForm::LastFocused() == Form2 &&
        QApplication::activeWindow() == Form2 &&
        QApplication::focusWidget() == Find<vcl::TMaskEdit>(Form2, "MaskEdit1"))
        return State::Requested;
    if (!f1Top && Form1->Enabled() && Form2->Visible() && f2Top) return State::Refused;
    return State::Other;
}

std::string Describe() {
    auto name = [](const QWidget* w) {
        return w ? w->objectName().toStdString() : std::string("none");
    };
    return Windows() + ", last focused " + name(TForm::LastFocused()) + ", active window " +
           name(QApplication::activeWindow()) + ", keyboard in " +
           name(QApplication::focusWidget());
}

} // namespace

// The program started, its handlers wrapped so that each nested handler
// leaves a line in the log when it runs.
class ExitTest : public WindowTest {
protected:
    void Start() {
        StartProgram();
        Instrument();
        Settle();
        ASSERT_EQ(Classify(), State::Quiz) << Describe();
        log.clear();
    }

    void Reach(State state) {
        if (state == State::Requested) Do(Ev::ExitButton);
        if (state == State::Refused) Do(Ev::CloseMain);
        ASSERT_EQ(Classify(), state) << Describe();
        log.clear();
    }

    // Types into the edit one key at a time; letters beyond ASCII (which
    // QTest cannot map to keys) arrive as keys that carry only their text.
    static void TypeInEdit(const std::string& utf8) {
        for (QChar c : QString::fromStdString(utf8))
            QTest::sendKeyEvent(QTest::Click, Find<vcl::TMaskEdit>(Form2, "MaskEdit1"),
                                c.unicode() < 0x80 ? QTest::asciiToKey(char(c.unicode()))
                                                   : Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    }
    std::string EditText() const { return U(Find<vcl::TMaskEdit>(Form2, "MaskEdit1")->Text()); }

    std::vector<std::string> log;

private:
    void Note(const std::string& what) { log.push_back(what + " " + Windows()); }

    void Instrument() {
        auto activate = Form1->OnActivate;
        Form1->OnActivate = [this, activate] {
            Note("activate");
            activate();
        };
        auto query = Form1->OnCloseQuery;
        Form1->OnCloseQuery = [this, query](bool& canClose) {
            Note("query");
            query(canClose);
            Note(canClose ? "query->1" : "query->0");
        };
        auto close1 = Form1->OnClose;
        Form1->OnClose = [this, close1](vcl::TCloseAction& action) {
            Note("close1");
            close1(action);
            Note(Quiz.TestFile.IsOpen() ? "close1 end, Tests.dat open,"
                                        : "close1 end, Tests.dat closed,");
        };
        auto close2 = Form2->OnClose;
        Form2->OnClose = [this, close2](vcl::TCloseAction& action) {
            Note("close2");
            close2(action);
        };
        // The dialog has no show handler of its own; this one marks its
        // showings (a shown dialog is only brought to the front).
        Form2->OnShow = [this] { Note("show2"); };
    }
};

// --- the state table ------------------------------------------------------------------

namespace {

struct Row {
    const char* name;
    State start;
    std::vector<Ev> before; // events after reaching the start state
    std::string typed;      // typed into the edit just before the event
    Ev event;
    std::vector<std::string> log; // nested handlers in order, with the windows at each
    State next;
    std::string textAfter;
    bool clockRestarted;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// The windows at the handlers' entries. Dialog requested: main window normal
// and disabled, dialog on top and shown; after a refused close the main
// window is enabled; back in the quiz (the dialog just hidden) the main
// window is on top and enabled, the dialog normal.
std::string At(const char* handler, const char* windows, const char* text, const char* flags = "") {
    return std::string(handler) + " " + windows + " '" + text + "'" + flags;
}
constexpr const char* kQuiz = "F1 top,en F2 norm,hid";
constexpr const char* kRequested = "F1 norm,dis F2 top,vis";
constexpr const char* kRefused = "F1 norm,en F2 top,vis";

// The six steps of the exit sequence, all inside the one event.
std::vector<std::string> ExitSequence(const char* from, const char* text = "9264") {
    return {
        At("query", from, text, " +allowed"),
        At("query->1", from, text, " +allowed"),
        At("close1", from, text, " +allowed"),
        At("close1 end, Tests.dat closed,", kRequested, text, " +allowed"),
        At("close2", kRequested, text, " +allowed +ended"),
        At("activate", kQuiz, text, " +allowed +ended"),
    };
}

// clang-format off
const std::vector<Row> kTable = {
    // Quiz
    {"Quiz_ExitButton", State::Quiz, {}, "", Ev::ExitButton, {At("show2", "F1 norm,dis F2 top,hid", "")}, State::Requested, "", false},
    {"Quiz_EscOnMain", State::Quiz, {}, "", Ev::EscMain, {At("show2", "F1 norm,dis F2 top,hid", "")}, State::Requested, "", false},
    {"Quiz_OtherKeyOnMain", State::Quiz, {}, "", Ev::OtherKeyMain, {}, State::Quiz, "", false},
    {"Quiz_ClickMain", State::Quiz, {}, "", Ev::ClickMain, {}, State::Quiz, "", false},
    {"Quiz_CloseRequest", State::Quiz, {}, "", Ev::CloseMain, {At("query", kQuiz, ""), At("show2", "F1 norm,en F2 top,hid", ""), At("query->0", kRefused, "")}, State::Refused, "", false},

    // Dialog requested: the disabled main window takes no input.
    {"Requested_ExitButton", State::Requested, {}, "", Ev::ExitButton, {}, State::Requested, "", false},
    {"Requested_EscOnMain", State::Requested, {}, "", Ev::EscMain, {}, State::Requested, "", false},
    {"Requested_ClickMain", State::Requested, {}, "", Ev::ClickMain, {}, State::Requested, "", false},
    {"Requested_CloseRequest", State::Requested, {}, "", Ev::CloseMain, {At("query", kRequested, ""), At("query->0", kRequested, "")}, State::Requested, "", false},
    {"Requested_OkEmpty", State::Requested, {}, "", Ev::Ok, {}, State::Requested, "", false},
    {"Requested_EnterEmpty", State::Requested, {}, "", Ev::Enter, {}, State::Requested, "", false},
    {"Requested_OkWrong", State::Requested, {}, "1234", Ev::Ok, {}, State::Requested, "1234", false},
    {"Requested_EnterWrong", State::Requested, {}, "1234", Ev::Enter, {}, State::Requested, "1234", false},
    {"Requested_Cancel", State::Requested, {}, "1234", Ev::Cancel, {At("activate", kQuiz, "1234")}, State::Quiz, "", true},
    {"Requested_CancelWithRightPassword", State::Requested, {}, "9264", Ev::Cancel, {At("activate", kQuiz, "9264")}, State::Quiz, "", true},
    {"Requested_EscInEdit", State::Requested, {}, "1234", Ev::EscEdit, {At("close2", kRequested, "1234"), At("activate", kQuiz, "1234")}, State::Quiz, "1234", true},
    {"Requested_CloseDialog", State::Requested, {}, "1234", Ev::CloseDialog, {At("close2", kRequested, "1234"), At("activate", kQuiz, "1234")}, State::Quiz, "1234", true},
    {"Requested_OkRight", State::Requested, {}, "9264", Ev::Ok, ExitSequence(kRequested), State::Ended, "9264", true},
    {"Requested_EnterRight", State::Requested, {}, "9264", Ev::Enter, ExitSequence(kRequested), State::Ended, "9264", true},

    // Dialog after a refused close: the main window stays usable beneath.
    {"Refused_ExitButton", State::Refused, {}, "", Ev::ExitButton, {}, State::Requested, "", false},
    {"Refused_ClickMain", State::Refused, {}, "", Ev::ClickMain, {At("activate", kRefused, "")}, State::Refused, "", true},
    {"Refused_ClickMainThenExitButton", State::Refused, {Ev::ClickMain}, "", Ev::ExitButton, {}, State::Requested, "", false},
    {"Refused_ClickMainThenEscOnMain", State::Refused, {Ev::ClickMain}, "", Ev::EscMain, {}, State::Requested, "", false},
    {"Refused_CloseRequest", State::Refused, {}, "", Ev::CloseMain, {At("query", kRefused, ""), At("query->0", kRefused, "")}, State::Refused, "", false},
    {"Refused_OkWrong", State::Refused, {}, "1234", Ev::Ok, {}, State::Refused, "1234", false},
    {"Refused_EnterWrong", State::Refused, {}, "1234", Ev::Enter, {}, State::Refused, "1234", false},
    {"Refused_Cancel", State::Refused, {}, "1234", Ev::Cancel, {At("activate", kQuiz, "1234")}, State::Quiz, "", true},
    {"Refused_EscInEdit", State::Refused, {}, "1234", Ev::EscEdit, {At("close2", kRefused, "1234"), At("activate", kQuiz, "1234")}, State::Quiz, "1234", true},
    {"Refused_CloseDialog", State::Refused, {}, "1234", Ev::CloseDialog, {At("close2", kRefused, "1234"), At("activate", kQuiz, "1234")}, State::Quiz, "1234", true},
    {"Refused_OkRight", State::Refused, {}, "9264", Ev::Ok, ExitSequence(kRefused), State::Ended, "9264", true},
    {"Refused_EnterRight", State::Refused, {}, "9264", Ev::Enter, ExitSequence(kRefused), State::Ended, "9264", true},
};
// clang-format on

} // namespace

class ExitStateTable : public ExitTest, public ::testing::WithParamInterface<Row> {};

TEST_P(ExitStateTable, EventLeadsToNextState) {
    const Row& row = GetParam();
    Start();
    Reach(row.start);
    for (Ev ev : row.before)
        Do(ev);
    if (!row.typed.empty()) TypeInEdit(row.typed);
    ASSERT_EQ(EditText(), row.typed);
    clock.Advance(3000);
    ASSERT_EQ(Form1->ClockSeconds, 3);
    log.clear();

    Do(row.event);

    EXPECT_EQ(log, row.log);
    EXPECT_EQ(Classify(), row.next) << Describe();
    EXPECT_EQ(EditText(), row.textAfter);
    EXPECT_EQ(Find<vcl::TMaskEdit>(Form2, "MaskEdit1")->displayText().toStdString(),
              std::string(row.textAfter.size(), '*'));
    // The clock restarts exactly when the main window was activated anew.
    EXPECT_EQ(Form1->ClockSeconds, row.clockRestarted ? 0 : 3);
    EXPECT_TRUE(errors.empty()) << errors.front();
    if (row.next == State::Ended) {
        // Closed by the main window's close handler, opened anew by the final
        // activation.
        EXPECT_TRUE(Quiz.TestFile.IsOpen());
    } else {
        EXPECT_FALSE(vcl::Application->Terminated());
        clock.Advance(1000);
        EXPECT_EQ(ClockText(), row.clockRestarted ? "00:01" : "00:04");
    }
}

INSTANTIATE_TEST_SUITE_P(Exit, ExitStateTable, ::testing::ValuesIn(kTable),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

// --- confirming the password ----------------------------------------------------------

// Texts that are not the password: nothing at all happens, by button or by
// Enter, and the text and the keyboard stay in the edit.
struct WrongText {
    const char* name;
    const char* text;
};

void PrintTo(const WrongText& p, std::ostream* os) {
    *os << p.name;
}

class ExitWrongPassword : public ExitTest, public ::testing::WithParamInterface<WrongText> {};

TEST_P(ExitWrongPassword, ChangesNothing) {
    const std::string typed = GetParam().text;
    Start();
    Reach(State::Requested);
    TypeInEdit(typed);
    for (Ev confirm : {Ev::Ok, Ev::Enter}) {
        Do(confirm);
        EXPECT_TRUE(log.empty()) << log.front();
        EXPECT_EQ(Classify(), State::Requested) << Describe();
        EXPECT_EQ(EditText(), typed);
        // Selected whole, with the keyboard, so that typing replaces it.
        const auto* edit = Find<vcl::TMaskEdit>(Form2, "MaskEdit1");
        EXPECT_EQ(edit->selectedText().toStdString(), typed);
        EXPECT_EQ(QApplication::focusWidget(), edit);
    }
    // The right password typed next replaces the refused text and ends.
    TypeInEdit("9264");
    EXPECT_EQ(EditText(), "9264");
    Do(Ev::Enter);
    EXPECT_EQ(Classify(), State::Ended) << Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Exit, ExitWrongPassword,
    ::testing::Values(WrongText{"Empty", ""}, WrongText{"BlankAfter", "9264 "},
                      WrongText{"BlankInFront", " 9264"}, WrongText{"BlankInside", "9 264"},
                      WrongText{"ShortByOne", "926"}, WrongText{"LongerByOne", "92645"}),
    [](const ::testing::TestParamInfo<WrongText>& info) { return std::string(info.param.name); });

TEST_F(ExitTest, RightPasswordLeftByEscIsKeptForTheNextVisit) {
    Start();
    Reach(State::Requested);
    TypeInEdit("9264");
    Do(Ev::EscEdit);
    ASSERT_EQ(Classify(), State::Quiz) << Describe();
    EXPECT_EQ(EditText(), "9264");

    Do(Ev::ExitButton);
    ASSERT_EQ(Classify(), State::Requested) << Describe();
    EXPECT_EQ(Find<vcl::TMaskEdit>(Form2, "MaskEdit1")->displayText().toStdString(), "****");
    log.clear();
    Do(Ev::Ok);
    EXPECT_EQ(log, ExitSequence(kRequested));
    EXPECT_EQ(Classify(), State::Ended) << Describe();
}

TEST_F(ExitTest, TextSurvivesHidingAndOnTopSwitches) {
    Start();
    Reach(State::Requested);
    TypeInEdit("57");
    Form2->SetFormStyle(vcl::fsNormal);
    EXPECT_EQ(EditText(), "57");
    Form2->SetFormStyle(vcl::fsStayOnTop);
    EXPECT_EQ(EditText(), "57");
    EXPECT_TRUE(Form2->Visible());

    Do(Ev::EscEdit);
    EXPECT_EQ(EditText(), "57");
    Do(Ev::CloseMain); // the dialog's style switched on the way
    EXPECT_EQ(EditText(), "57");
    Do(Ev::CloseDialog);
    EXPECT_EQ(EditText(), "57");
    Do(Ev::EscMain);
    ASSERT_EQ(Classify(), State::Requested) << Describe();
    EXPECT_EQ(EditText(), "57");
    EXPECT_EQ(Find<vcl::TMaskEdit>(Form2, "MaskEdit1")->displayText().toStdString(), "**");

    // Only "Отмена" clears it, for the next visit too.
    Do(Ev::Cancel);
    EXPECT_EQ(EditText(), "");
    Do(Ev::ExitButton);
    EXPECT_EQ(EditText(), "");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// --- the main window beside the dialog ------------------------------------------------

TEST_F(ExitTest, MainWindowTakesNoInputWhileDialogRequested) {
    Start();
    Reach(State::Requested);
    clock.Advance(2000);
    log.clear();

    for (QWidget* w : {static_cast<QWidget*>(Find<vcl::TImage>("Image2")),
                       static_cast<QWidget*>(Find<vcl::TImage>("Image3")),
                       static_cast<QWidget*>(Find<vcl::TSpeedButton>("SpeedButton3"))})
        Click(w);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_A, Qt::Key_Return})
        Key(Form1, key);
    Settle();
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "Вопрос 1 из 4");
    EXPECT_FALSE(Find<vcl::TImage>("Image7")->Visible());
    EXPECT_FALSE(Find<vcl::TImage>("Image8")->Visible());
    EXPECT_FALSE(Form1->Timer1->Enabled());

    // The task-bar entry's Close is refused and brings the dialog forward.
    Do(Ev::CloseMain);
    EXPECT_EQ(log, (std::vector<std::string>{At("query", kRequested, ""),
                                             At("query->0", kRequested, "")}));
    EXPECT_EQ(Classify(), State::Requested) << Describe();

    // The clock in the title went on counting throughout.
    clock.Advance(3000);
    EXPECT_EQ(ClockText(), "00:05");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ExitTest, MainWindowUsableBeneathDialogAfterRefusedClose) {
    Start();
    Reach(State::Refused);
    clock.Advance(4000);
    Do(Ev::ClickMain);
    EXPECT_EQ(Form1->ClockSeconds, 0);
    EXPECT_EQ(TForm::LastFocused(), Form1);
    EXPECT_EQ(QApplication::activeWindow(), Form1);

    Answer(true);
    Settle();
    EXPECT_EQ(U(Find<vcl::TLabel>("Label2")->Caption()), "Вопрос 2 из 4");
    EXPECT_TRUE(Find<vcl::TImage>("Image7")->Visible());
    // The dialog stays up, on top, its place and text unchanged.
    EXPECT_EQ(Classify(), State::Refused) << Describe();
    clock.Advance(2000);
    EXPECT_EQ(ClockText(), "00:02");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Every activation of the main window clears ExitAllowed, however the window
// got there (set beforehand as an exit sequence stopped by an error leaves it).
struct ActivationWay {
    const char* name;
    State start;
    Ev event;
};

void PrintTo(const ActivationWay& p, std::ostream* os) {
    *os << p.name;
}

class ExitActivation : public ExitTest, public ::testing::WithParamInterface<ActivationWay> {};

TEST_P(ExitActivation, ClearsExitAllowed) {
    Start();
    Reach(GetParam().start);
    Form1->ExitAllowed = true;
    log.clear();
    Do(GetParam().event);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("activate ", 0), 0u) << log.back();
    EXPECT_FALSE(Form1->ExitAllowed);
    EXPECT_FALSE(vcl::Application->Terminated());
}

INSTANTIATE_TEST_SUITE_P(
    Exit, ExitActivation,
    ::testing::Values(ActivationWay{"RequestedCancel", State::Requested, Ev::Cancel},
                      ActivationWay{"RequestedEscInEdit", State::Requested, Ev::EscEdit},
                      ActivationWay{"RequestedCloseDialog", State::Requested, Ev::CloseDialog},
                      ActivationWay{"RefusedClickMain", State::Refused, Ev::ClickMain},
                      ActivationWay{"RefusedCancel", State::Refused, Ev::Cancel}),
    [](const ::testing::TestParamInfo<ActivationWay>& info) {
        return std::string(info.param.name);
    });

// --- placement of the dialog ----------------------------------------------------------

// The first showing centres the dialog over the main window by outer sizes,
// halving toward zero, a negative coordinate becoming 0. The offscreen
// windows have a frame of 2 pixels all round: main window 584 x 376, dialog
// 217 x 109 outside, so the dialog lands 183 right of and 133 below the main
// window's corner.
struct Placement {
    const char* name;
    std::optional<QPoint> mainAt; // where the main window is moved first
    Ev wayIn;
    QPoint dialogAt;
};

void PrintTo(const Placement& p, std::ostream* os) {
    *os << p.name;
}

class ExitPlacement : public ExitTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(ExitPlacement, FirstShowingCentresOverMainWindow) {
    const Placement& p = GetParam();
    Start();
    if (p.mainAt) {
        Form1->windowHandle()->setFramePosition(*p.mainAt); // dragged there by the user
        ASSERT_EQ(QPoint(Form1->Left(), Form1->Top()), *p.mainAt);
    }
    Act(p.wayIn);
    ASSERT_TRUE(Form2->Visible());
    const QPoint expected = p.mainAt
                                ? p.dialogAt
                                : QPoint(Form1->Left() + (Form1->Width() - Form2->Width()) / 2,
                                         Form1->Top() + (Form1->Height() - Form2->Height()) / 2);
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Exit, ExitPlacement,
    ::testing::Values(
        Placement{"AtStartUpPlaceByExitButton", std::nullopt, Ev::ExitButton, {}},
        Placement{"AtStartUpPlaceByEsc", std::nullopt, Ev::EscMain, {}},
        Placement{"AtStartUpPlaceByCloseRequest", std::nullopt, Ev::CloseMain, {}},
        Placement{"AtOrigin", QPoint(0, 0), Ev::ExitButton, QPoint(183, 133)},
        Placement{"OddOffsetsTruncated", QPoint(1, 1), Ev::ExitButton, QPoint(184, 134)},
        Placement{"ExactlyZero", QPoint(-183, -133), Ev::ExitButton, QPoint(0, 0)},
        Placement{"NegativeBecomesZero", QPoint(-300, -200), Ev::CloseMain, QPoint(0, 0)},
        Placement{"OnlyXNegative", QPoint(-184, 40), Ev::EscMain, QPoint(0, 173)}),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST_F(ExitTest, DialogKeepsItsLastPlace) {
    Start();
    // Without running the event loop in between: the place must come from
    // the showings themselves.
    Act(Ev::ExitButton);
    const QPoint first(Form2->Left(), Form2->Top());
    Act(Ev::EscEdit);
    // A later showing is not centred again, wherever the main window is now.
    Form1->SetPlace(0, 0);
    ASSERT_NE(first, QPoint(183, 133));
    Act(Ev::ExitButton);
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), first);
    Act(Ev::Cancel);
    Act(Ev::CloseMain);
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), first);

    // The user drags it elsewhere: it comes up there from now on, whatever
    // way in and out, and across switches of its on-top setting.
    Form2->move(10, 20);
    const QPoint dragged(10, 20);
    ASSERT_EQ(QPoint(Form2->Left(), Form2->Top()), dragged);
    Act(Ev::CloseDialog);
    Act(Ev::EscMain);
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), dragged);
    Form2->SetFormStyle(vcl::fsNormal);
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), dragged);
    Form2->SetFormStyle(vcl::fsStayOnTop);
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), dragged);
    Act(Ev::Cancel);
    Act(Ev::CloseMain);
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), dragged);
    Act(Ev::EscEdit);
    Act(Ev::ExitButton);
    Settle();
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), dragged);
    EXPECT_EQ(Classify(), State::Requested) << Describe();
}

// --- the end of the program -----------------------------------------------------------

TEST_F(ExitTest, ExitWithoutQuestionBankStillEnds) {
    RemoveFile("Tests.dat");
    StartProgram();
    Settle();
    ASSERT_EQ(errors, (std::vector<std::string>{"File not found.", "File not found."}));
    ASSERT_FALSE(Quiz.TestFile.IsOpen());
    errors.clear();

    Do(Ev::ExitButton);
    TypeInEdit("9264");
    Do(Ev::Enter);
    // Nothing to close; the final activation meets the missing file as every
    // activation does, and the program ends all the same.
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_EQ(errors, std::vector<std::string>{"File not found."});
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(Form1->Enabled());
}

// On Windows a setting file the test writes is one the program refuses: it
// belongs to the user (test_secret_win32 tests that).
#ifndef _WIN32
TEST_F(ExitTest, ExitPasswordFromSettingsFile) {
    // The teacher's own password, its hash written as the setting.
    const std::string path = Folder() + "/exit-password";
    vcl::WriteSetting(path, vcl::HashPassword(vcl::Ansi("Лето7")));
    ExitPassword = vcl::PasswordSetting::Load(path);
    ASSERT_EQ(ExitPassword.Problem(), "");

    Start();
    Reach(State::Requested);
    for (const char* wrong : {"9264", "лето7"}) {
        TypeInEdit(wrong);
        Do(Ev::Enter);
        EXPECT_EQ(Classify(), State::Requested) << wrong << ": " << Describe();
        Do(Ev::Cancel);
        Do(Ev::ExitButton);
    }
    TypeInEdit("Лето7");
    EXPECT_EQ(Find<vcl::TMaskEdit>(Form2, "MaskEdit1")->Text(), vcl::Ansi("Лето7"));
    log.clear();
    Do(Ev::Ok);
    EXPECT_EQ(Classify(), State::Ended) << Describe();
    EXPECT_EQ(log, ExitSequence(kRequested, "Лето7"));
}
#endif
