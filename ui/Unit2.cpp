// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit2.h"

#include "platform/window/jpeg.h"

#include <algorithm>
#include <string>

using namespace vcl;

TForm2* Form2 = nullptr;
PasswordSetting ExitPassword = PasswordSetting::Default();

namespace {

const char* const kPrompt = "Введите пароль на право выхода";

// Free attempts before the waits begin, and the longest wait.
constexpr int kFreeAttempts = 3;
constexpr int kLongestWait = 30;

void Tell(TExitOutcome outcome) {
    if (Form2->OnOutcome) Form2->OnOutcome(outcome);
}

// The prompt line: the seconds left while a wait runs; else, while the
// dialog has the keyboard, Caps Lock when it is on and the layout's language
// when it is not one of Latin letters, so that the teacher knows what the
// keys will type; else the prompt.
void ShowPrompt() {
    TForm2* dialog = Form2;
    if (dialog->WaitSeconds > 0)
        return dialog->Label1->SetCaption(Ansi("Подождите ") + std::to_string(dialog->WaitSeconds) +
                                          Ansi(" с"));
    const KeyboardState keyboard =
        dialog->isActiveWindow() ? dialog->Keyboard.State() : KeyboardState();
    if (keyboard.capsLock) return dialog->Label1->SetCaption(Ansi("Включён Caps Lock"));
    if (!keyboard.language.empty())
        return dialog->Label1->SetCaption(Ansi("Раскладка: ") + keyboard.language);
    dialog->Label1->SetCaption(Ansi(kPrompt));
}

} // namespace

TForm2::TForm2() {
    setObjectName("Form2");
    SetCaption(Ansi("Право выхода "));
    SetClientSize(213, 105);
    SetPosition(TPosition::OwnerFormCenter);
    SetKeyPreview(true);
    const TFont font{"MS Sans Serif", 11, false, QColor(0, 0, 0)};
    setFont(font.ToQt());

    Image1 = new TImage(this);
    Image1->setObjectName("Image1");
    Image1->SetBounds(-1, -1, 217, 108);
    Image1->SetPicture(LoadStoredJpeg(":/assets/Paper.jpg"));

    Label1 = new TLabel(this);
    Label1->setObjectName("Label1");
    Label1->move(6, 2);
    Label1->SetFont(font);
    Label1->SetAutoSize(true);
    Label1->SetCaption(Ansi(kPrompt));

    SpeedButton1 = new TSpeedButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->SetBounds(62, 71, 66, 25);
    SpeedButton1->SetFont(font);
    SpeedButton1->SetCaption(Ansi("Ок "));

    SpeedButton2 = new TSpeedButton(this);
    SpeedButton2->setObjectName("SpeedButton2");
    SpeedButton2->SetBounds(144, 71, 65, 25);
    SpeedButton2->SetFont(font);
    SpeedButton2->SetCaption(Ansi("Отмена"));

    MaskEdit1 = new TMaskEdit(this);
    MaskEdit1->setObjectName("MaskEdit1");
    MaskEdit1->setGeometry(16, 22, 185, 21);
    MaskEdit1->SetFont(font);
    SetActiveControl(MaskEdit1);

    WaitTimer = new TTimer;
    WaitTimer->setParent(this);
    WaitTimer->setObjectName("WaitTimer");
    WaitTimer->SetInterval(1000);
    WaitTimer->OnTimer = [this](TObject* s) { WaitTimerTimer(s); };
    Keyboard.OnChange = [] { ShowPrompt(); };

    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    MaskEdit1->OnKeyPress = [this](TObject* s, char& key) { MaskEdit1KeyPress(s, key); };
    OnClose = [this](TCloseAction& action) { FormClose(this, action); };
}

void TForm2::StartWait() {
    if (WrongAttempts < kFreeAttempts) return;
    const int doublings = std::min(WrongAttempts - kFreeAttempts, 5); // 2^5 > the longest wait
    WaitSeconds = std::min(1 << doublings, kLongestWait);
    ShowPrompt();
    WaitTimer->SetEnabled(true);
}

void TForm2::WaitTimerTimer(TObject*) {
    if (--WaitSeconds <= 0) WaitTimer->SetEnabled(false);
    ShowPrompt();
}

void CheckPassword() {
    if (Form2->WaitSeconds > 0) return;
    const AnsiString typed = Form2->MaskEdit1->Text();
    if (!ExitPassword.Matches(typed)) {
        ++Form2->WrongAttempts;
        Form2->StartWait();
        // The refused text stays, selected whole: the next typing replaces
        // it instead of being added to a mistyped password.
        Form2->MaskEdit1->selectAll();
        return;
    }
    Form2->WrongAttempts = 0;
    LeaveProgram();
}

void LeaveProgram() {
    Tell(TExitOutcome::Accepted);
    Form2->Close();
}

void TForm2::SpeedButton1Click(TObject*) {
    CheckPassword();
}

void TForm2::MaskEdit1KeyPress(TObject*, char& Key) {
    if (Key == 13) CheckPassword();
    if (Key == 27) Close();
}

void TForm2::SpeedButton2Click(TObject*) {
    SetFormStyle(fsNormal);
    Tell(TExitOutcome::Left);
    Hide();
    MaskEdit1->SetText("");
}

void TForm2::FormClose(TObject*, TCloseAction&) {
    SetFormStyle(fsNormal);
    Tell(TExitOutcome::Left);
}
