// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1.h"

#include "Unit2.h"
#include "platform/runtime/sysutils.h"
#include "platform/window/jpeg.h"
#include "quiz/flow.h"
#include "quiz/journal.h"

#include <QPalette>

using namespace vcl;

TForm1* Form1 = nullptr;

namespace {

const QColor teal(0x00, 0x80, 0x80);
const QColor red(0xFF, 0x00, 0x00);

// The parent widget owns what is made here and deletes it, so the form keeps plain pointers and
// frees none of them.
template <class T> T* make(QWidget* parent, const char* name) {
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// The built-in picture is what a tile shows at first; the press and release handlers replace it
// with files from the current folder.
TImage* tile(QWidget* parent, const char* name, int top, const char* picture) {
    TImage* image = make<TImage>(parent, name);
    image->SetBounds(17, top, 50, 50);
    image->SetAutoSize(true);
    image->SetHandCursor();
    image->SetPicture(LoadStoredJpeg(QString::fromLatin1(picture)));
    return image;
}

TLabel* answerLabel(QWidget* parent, const char* name, int top, const char* caption) {
    TLabel* label = make<TLabel>(parent, name);
    label->SetBounds(82, top, 390, 40);
    label->SetWordWrap(true);
    label->SetFont({"MS Sans Serif", 16, true, teal});
    label->SetCaption(Ansi(caption));
    return label;
}

// A label that takes its size from its text; a hidden one is sized, and its
// font looked up, when it is first shown.
TLabel* autoLabel(QWidget* parent, const char* name, int left, int top, const TFont& font,
                  const char* caption, bool visible = true) {
    TLabel* label = make<TLabel>(parent, name);
    // Hidden before the font and caption are set, which is what puts the sizing off.
    if (!visible) label->Hide();
    label->move(left, top);
    label->SetFont(font);
    label->SetAutoSize(true);
    label->SetCaption(Ansi(caption));
    return label;
}

// "Викторикс" and 101 blanks: the title bar's text before the elapsed time.
const std::string& titleText() {
    // Built once and kept, as the clock needs it again every second.
    static const std::string text = Ansi("Викторикс") + std::string(101, ' ');
    return text;
}

} // namespace

// Builds the window in a fixed order: the controls, then their handlers, then the QuizWindow,
// which copies the control pointers and so has to come after them. The captions set here are
// placeholders that the quiz overwrites.
TForm1::TForm1() {
    setObjectName("Form1");
    SetCaption(Ansi("Викторикс "));
    SetClientSize(580, 372);
    SetPlace(200, 102);
    SetPosition(TPosition::ScreenCenter);
    SetFormStyle(fsStayOnTop);
    SetKeyPreview(true);
    SetDesignVisible(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0)); // menu background
    setPalette(p);
    setFont(TFont{"MS Sans Serif", 11, false, QColor(0, 0, 0)}.ToQt());

    // The background is made first because Qt stacks later children above earlier ones; made
    // later, it would cover the controls created before it.
    Image1 = make<TImage>(this, "Image1");
    Image1->SetBounds(-3, -1, 588, 375);
    Image1->SetAutoSize(true);

    SpeedButton3 = make<TSpeedButton>(this, "SpeedButton3");
    SpeedButton3->SetBounds(475, 341, 94, 19);
    SpeedButton3->SetFont({"MS Sans Serif", 13, true, red});
    SpeedButton3->SetCaption(Ansi("Выход "));
    SpeedButton3->SetHandCursor();

    Label2 =
        autoLabel(this, "Label2", 185, 11, {"MS Sans Serif", 16, true, QColor(0, 0, 0xFF)}, "12");

    Image2 = tile(this, "Image2", 104, ":/assets/TileA.jpg");
    Image3 = tile(this, "Image3", 171, ":/assets/TileB.jpg");
    Image4 = tile(this, "Image4", 240, ":/assets/TileC.jpg");
    Image4->SetAutoSize(false); // a fixed 50 x 50 box
    Image4->Hide();
    Image5 = tile(this, "Image5", 306, ":/assets/TileD.jpg");
    Image5->Hide();

    Label3 = answerLabel(this, "Label3", 107, "Ответ 1");
    Label4 = answerLabel(this, "Label4", 176, "Ответ 2");
    Label5 = answerLabel(this, "Label5", 245, "Ответ 3");
    Label5->Hide();
    Label6 = answerLabel(this, "Label6", 311, "Ответ 4");
    Label6->Hide();

    Bevel1 = make<TBevel>(this, "Bevel1");
    Bevel1->SetBounds(75, 147, 105, 50);
    Bevel1->Hide();

    Label9 = autoLabel(this, "Label9", 98, 153, {"Arial Narrow", 35, true, red}, "90 %", false);
    Label10 = autoLabel(this, "Label10", 194, 161, {"Bookman Old Style", 21, true, red},
                        "5 отлично", false);
    Label8 = autoLabel(this, "Label8", 187, 84, {"Times New Roman", 21, true, QColor(0, 0, 0)},
                       "ОЦЕНКА ЗА ТЕСТ", false);

    Image6 = make<TImage>(this, "Image6");
    Image6->SetBounds(492, 6, 80, 120);
    Image6->SetAutoSize(true);
    Image6->SetConstraints(5, 20, 80, 120);
    Image6->SetStretch(true);

    Label7 = make<TLabel>(this, "Label7");
    Label7->SetBounds(17, 40, 464, 57);
    Label7->SetWordWrap(true);
    Label7->SetFont({"Arial", 16, true, QColor(0x80, 0x00, 0x80)});
    Label7->SetCaption(Ansi("Вопрос"));

    Image7 = make<TImage>(this, "Image7");
    Image7->SetBounds(97, 8, 58, 23);
    Image7->SetAutoSize(true);
    Image7->SetPicture(LoadStoredJpeg(":/assets/MarkRight.jpg"));
    Image7->Hide();
    Image8 = make<TImage>(this, "Image8");
    Image8->SetBounds(347, 8, 58, 23);
    Image8->SetAutoSize(true);
    Image8->SetPicture(LoadStoredJpeg(":/assets/MarkWrong.jpg"));
    Image8->Hide();

    // The timers are created without a parent and then given one, so the form owns them like the
    // controls. Timer1 takes the right or wrong mark away 700 ms after an answer and is switched
    // on by AnswerClick; Timer2 ticks the clock each second from here on.
    Timer1 = new TTimer;
    Timer1->setParent(this);
    Timer1->setObjectName("Timer1");
    Timer1->SetInterval(700);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Timer2 = new TTimer;
    Timer2->setParent(this);
    Timer2->setObjectName("Timer2");
    Timer2->SetInterval(1000);
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };
    Timer2->SetEnabled(true);

    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    // The press and release handlers of the four answer pictures.
    using MouseHandler = void (TForm1::*)(TObject*, TMouseButton, TShiftState, int, int);
    // Wraps a member function as a handler: the closure keeps the form and the member pointer, so
    // one wrapper serves all eight press and release methods.
    auto bindMouse = [this](MouseHandler handler) {
        return [this, handler](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            (this->*handler)(s, b, sh, x, y);
        };
    };
    Image2->OnMouseDown = bindMouse(&TForm1::Image2MouseDown);
    Image2->OnMouseUp = bindMouse(&TForm1::Image2MouseUp);
    Image3->OnMouseDown = bindMouse(&TForm1::Image3MouseDown);
    Image3->OnMouseUp = bindMouse(&TForm1::Image3MouseUp);
    Image4->OnMouseDown = bindMouse(&TForm1::Image4MouseDown);
    Image4->OnMouseUp = bindMouse(&TForm1::Image4MouseUp);
    Image5->OnMouseDown = bindMouse(&TForm1::Image5MouseDown);
    Image5->OnMouseUp = bindMouse(&TForm1::Image5MouseUp);
    Image2->OnClick = [this](TObject* s) { Image2Click(s); };
    Image3->OnClick = [this](TObject* s) { Image3Click(s); };
    Image4->OnClick = [this](TObject* s) { Image4Click(s); };
    Image5->OnClick = [this](TObject* s) { Image5Click(s); };
    OnShow = [this] { FormShow(this); };
    OnActivate = [this] { FormActivate(this); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(this, canClose); };
    OnClose = [this](TCloseAction& action) { FormClose(this, action); };
    OnKeyPress = [this](char& key) { FormKeyPress(this, key); };

    QuizControls quiz{.Answers = {Label3, Label4, Label5, Label6},
                      .Buttons = {Image2, Image3, Image4, Image5}};
    static_assert(MaxAnswers == 4, "the window has four answer positions: the letter tiles "
                                   "Image2 .. Image5 with the labels Label3 .. Label6");
    quiz.Progress = Label2;
    quiz.Question = Label7;
    quiz.Heading = Label8;
    quiz.Frame = Bevel1;
    quiz.Percentage = Label9;
    quiz.Grade = Label10;
    quizWindow_ = std::make_unique<QuizWindow>(quiz);
    // From here the quiz draws on this window. FormShow relies on it, since LoadTests puts the
    // first question on the bound view.
    BindQuizView(quizWindow_.get());
}

TForm1::~TForm1() {
    // The view is unbound before quizWindow_ is freed, or the quiz would keep a dangling pointer.
    // If another window has bound its own view since, that one is left alone.
    if (Quiz.View == quizWindow_.get()) BindQuizView(nullptr);
}

// --- start-up ---------------------------------------------------------------------

void TForm1::FormShow(TObject*) {
    // Only the first showing loads the bank and starts the quiz.
    if (bankLoaded_) return;
    // Set before the load, so a bank that fails to load is not tried again at the next showing.
    bankLoaded_ = true;
    // Lives until FormShow returns, so the shows and hides made while loading reach the controls
    // together, also when LoadTests throws.
    const QuizWindow::Step step(*quizWindow_);
    LoadTests();
}

// Has no once-only flag as FormShow has: each activation reads the pictures again, withdraws the
// leave to close and sets the clock to zero. The picture names are relative, so the quiz folder
// must be current.
void TForm1::FormActivate(TObject*) {
    Image6->LoadFromFile("12.jpg");
    Image1->LoadFromFile("Backgrnd.jpg");
    ExitAllowed = false;
    MinutesText = "0";
    Quiz.TestFile.Assign(TestFileName);
    Quiz.TestFile.Reset();
    Repaint();
    ClockSeconds = 0;
    ClockMinutes = 0;
}

// --- answer buttons and marks -----------------------------------------------------

void TForm1::Image2MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    // Shown while the mouse button is held; Image2MouseUp puts the other picture back. The three
    // other tiles work the same way with their own pairs of files.
    Image2->LoadFromFile("Aa.jpg");
}
void TForm1::Image2MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Image2->LoadFromFile("Ap.jpg");
}
void TForm1::Image3MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Image3->LoadFromFile("ba.jpg");
}
void TForm1::Image3MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Image3->LoadFromFile("bp.jpg");
}
void TForm1::Image4MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Image4->LoadFromFile("Ca.jpg");
}
void TForm1::Image4MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Image4->LoadFromFile("Cp.jpg");
}
void TForm1::Image5MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Image5->LoadFromFile("Da.jpg");
}
void TForm1::Image5MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Image5->LoadFromFile("Dp.jpg");
}

void TForm1::Image2Click(TObject*) {
    // The number is the place on the screen, 1 for the tile A to 4 for D, and not the answer's
    // place in the file, as the answers may be turned.
    AnswerClick(1);
}
void TForm1::Image3Click(TObject*) {
    AnswerClick(2);
}
void TForm1::Image4Click(TObject*) {
    AnswerClick(3);
}
void TForm1::Image5Click(TObject*) {
    AnswerClick(4);
}

void TForm1::AnswerClick(int position) {
    // Nothing to answer before a quiz has started (the bank did not load) or
    // once it has ended (the tiles are hidden then; this keeps it so for any
    // click that still arrives).
    if (!QuizStarted() || Quiz.TestFinished) return;
    // CountAnswer both records the answer and tells whether it was right. It runs before
    // PrepareQuestion, which is given QuestionNo as it stands after the count.
    if (CountAnswer(position)) {
        Image7->Show();
        Image8->Hide();
    } else {
        Image7->Hide();
        Image8->Show();
    }
    Timer1->SetEnabled(true);
    // Opened after the marks, which are not among the controls a Step holds back: the mark changes
    // at once, the question and answers when this method returns.
    const QuizWindow::Step step(*quizWindow_);
    PrepareQuestion(Quiz.QuestionNo);
    // PrepareQuestion may have ended the test just now. Since the check at the top turns away
    // clicks after the end, the journal gets this call once per test. The time goes in seconds: 2
    // min 5 s is 125.
    if (Quiz.TestFinished && ResultsJournal)
        ResultsJournal->Finished(ClockMinutes * 60 + ClockSeconds);
}

void TForm1::Timer1Timer(TObject*) {
    if (Image7->Visible() || Image8->Visible()) {
        Image7->Hide();
        Image8->Hide();
    }
    // The timer switches itself off, so it fires once for a mark and rests until the next answer.
    Timer1->SetEnabled(false);
}

// --- the clock --------------------------------------------------------------------

void TForm1::Timer2Timer(TObject*) {
    // The clock stands still after the last answer, so the title keeps the final time and
    // FormClose reports the same one.
    if (Quiz.TestFinished) return;
    ClockSeconds = static_cast<std::uint8_t>(ClockSeconds + 1);
    if (ClockSeconds == 60) {
        // The sum is an int and is cut back to a byte, so the minutes run from 0 to 255 and then
        // start again at 0.
        ClockMinutes = static_cast<std::uint8_t>(ClockMinutes + 1);
        ClockSeconds = 0;
        MinutesText = IntToStr(ClockMinutes);
    }
    // Both parts are padded to two digits: 65 ticks make 1 minute and 5 seconds, shown as "01:05".
    // MinutesText is renewed only when a minute is full.
    SecondsPad = ClockSeconds < 10 ? "0" : "";
    const std::string minutesPad = ClockMinutes < 10 ? "0" : "";
    SetCaption(titleText() + minutesPad + MinutesText + ":" + SecondsPad + IntToStr(ClockSeconds));
}

// --- the way out --------------------------------------------------------------------

void RequestExit() {
    // Disabling the main window makes the dialog act as a modal one without a nested event loop.
    // ExitDialogEnded enables it again if the user stays. Both forms must exist.
    Form1->SetEnabled(false);
    Form2->Show();
}

void TForm1::SpeedButton3Click(TObject*) {
    if (!Form2) return; // start-up has not finished: no dialog yet to ask with
    // The stay-on-top style passes from this window to the dialog; with both on top, the main
    // window could cover the question. ExitDialogEnded takes it back.
    SetFormStyle(fsNormal);
    Form2->SetFormStyle(fsStayOnTop);
    RequestExit();
}

void TForm1::FormKeyPress(TObject* Sender, char& Key) {
    // 27 is Esc. The key reaches the form whichever control has the focus, because the constructor
    // turned key preview on.
    if (Key == 27) SpeedButton3Click(Sender);
}

void TForm1::FormCloseQuery(TObject*, bool& CanClose) {
    if (!Form2) { // start-up has not finished: there is no dialog to ask with
        CanClose = false;
        return;
    }
    SetFormStyle(fsNormal);
    Form2->SetFormStyle(fsStayOnTop);
    // The first attempt is refused and only brings up the dialog. Once the user has agreed,
    // ExitDialogEnded calls Close(), which passes through here again with ExitAllowed true.
    CanClose = ExitAllowed;
    Form2->Show();
}

void TForm1::ExitDialogEnded(TExitOutcome outcome) {
    if (outcome == TExitOutcome::Accepted) {
        // Set before Close(), which asks FormCloseQuery at once and would be refused otherwise.
        ExitAllowed = true;
        Close();
        return;
    }
    // The user stays: this undoes what SpeedButton3Click and RequestExit did to the window.
    SetFormStyle(fsStayOnTop);
    SetEnabled(true);
}

void TForm1::FormClose(TObject*, TCloseAction&) {
    // Told of each close, whether the test was finished or broken off; the journal may be off,
    // hence the check.
    if (ResultsJournal) ResultsJournal->Ended(ClockMinutes * 60 + ClockSeconds);
    // Form2 is not checked here, because without it FormCloseQuery has already refused to close.
    RequestExit();
    if (Quiz.TestFile.IsOpen()) Quiz.TestFile.Close();
}
