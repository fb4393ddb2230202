// SPDX-License-Identifier: GPL-3.0-or-later
// The exit dialog: the teacher types the exit password to leave the program.
#pragma once

#include "platform/runtime/secret.h"
#include "platform/window/controls.h"
#include "platform/window/forms.h"
#include "platform/window/keyboard.h"

#include <functional>

// How a visit to the exit dialog ends, as the dialog tells the window it
// guards: the right password was confirmed, or the dialog was left without
// it ("Отмена", Esc, a close request on the dialog).
enum class TExitOutcome { Accepted, Left };

class TForm2 : public vcl::TForm {
    Q_OBJECT
public:
    TForm2();

    vcl::TImage* Image1;             // paper texture
    vcl::TLabel* Label1;             // "Введите пароль на право выхода"
    vcl::TSpeedButton* SpeedButton1; // "Ок "
    vcl::TSpeedButton* SpeedButton2; // "Отмена"
    vcl::TMaskEdit* MaskEdit1;       // the password, shown as "*"

    // Told each outcome at its step of the exit protocol: on Accepted before
    // the dialog closes, on Left after the dialog is made normal and before it
    // is hidden. The guarded window decides what that does to itself.
    std::function<void(TExitOutcome)> OnOutcome;

    // Guessing is slowed down: after three wrong passwords in a row each
    // further check waits 1, 2, 4 … at most 30 seconds, counted from the last
    // wrong one. The count lives as long as the dialog, which is only hidden,
    // never destroyed: cancelling does not reset it, a restart of the program
    // does.
    vcl::TTimer* WaitTimer; // counts the wait down, one tick a second
    int WrongAttempts = 0;  // wrong passwords in a row
    int WaitSeconds = 0;    // whole seconds left to wait; 0: checks run
    void WaitTimerTimer(vcl::TObject* Sender);
    // What the keyboard will type, told on the prompt line while the dialog
    // has the keyboard (the wait's seconds come first).
    vcl::KeyboardWatch Keyboard;
    // Starts the wait that follows a wrong password, if one is due.
    void StartWait();

    void SpeedButton1Click(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void MaskEdit1KeyPress(vcl::TObject* Sender, char& Key);
};

extern TForm2* Form2;

// The teacher's exit password, read at start-up.
extern vcl::PasswordSetting ExitPassword;

// Compares the edit's text with the exit password; on a match the program
// ends. While a wait runs it checks nothing.
void CheckPassword();

// What the right password does: the program ends. Also the end of the lesson
// that the administrator asks for.
void LeaveProgram();
