// SPDX-License-Identifier: GPL-3.0-or-later
// The quiz window: background and corner pictures, the question, four answer
// rows (a letter tile and the answer's text), the right/wrong marks, the
// progress line, the result display, and the exit button. The title bar shows
// the elapsed time.
#pragma once

#include "platform/window/controls.h"
#include "platform/window/forms.h"
#include "ui/QuizWindow.h"
#include "ui/Unit2.h"

#include <cstdint>
#include <memory>
#include <string>

class TForm1 : public vcl::TForm {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    vcl::TImage* Image1;             // background, "Backgrnd.jpg"
    vcl::TSpeedButton* SpeedButton3; // "Выход "
    vcl::TLabel* Label2;             // progress line
    vcl::TImage* Image2;             // answer buttons A .. D
    vcl::TImage* Image3;
    vcl::TImage* Image4;
    vcl::TImage* Image5;
    vcl::TLabel* Label3; // answer texts, positions 1 .. 4
    vcl::TLabel* Label4;
    vcl::TLabel* Label5;
    vcl::TLabel* Label6;
    vcl::TBevel* Bevel1;  // frame of the percentage
    vcl::TLabel* Label9;  // percentage
    vcl::TLabel* Label10; // grade
    vcl::TLabel* Label8;  // result heading
    vcl::TImage* Image6;  // corner picture, "12.jpg"
    vcl::TLabel* Label7;  // question
    vcl::TImage* Image7;  // right-answer mark
    vcl::TImage* Image8;  // wrong-answer mark
    vcl::TTimer* Timer1;  // hides the mark
    vcl::TTimer* Timer2;  // elapsed-time clock

    bool ExitAllowed = false;

    // The elapsed-time clock.
    std::uint8_t ClockSeconds = 0;
    std::uint8_t ClockMinutes = 0;
    std::string MinutesText;
    std::string SecondsPad;

    void SpeedButton3Click(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void Image2MouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                         int X, int Y);
    void Image2MouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                       int X, int Y);
    void Image3MouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                         int X, int Y);
    void Image3MouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                       int X, int Y);
    void Image4MouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                         int X, int Y);
    void Image4MouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                       int X, int Y);
    void Image5MouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                       int X, int Y);
    void Image5MouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                         int X, int Y);
    void Image2Click(vcl::TObject* Sender);
    void Image3Click(vcl::TObject* Sender);
    void Image4Click(vcl::TObject* Sender);
    void Image5Click(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void FormShow(vcl::TObject* Sender);
    void FormKeyPress(vcl::TObject* Sender, char& Key);
    void Timer1Timer(vcl::TObject* Sender);
    void Timer2Timer(vcl::TObject* Sender);
    void FormCloseQuery(vcl::TObject* Sender, bool& CanClose);

    // The exit dialog's word on a visit: accepted, the window lets itself
    // be closed and closes; left, it is always on top and enabled again.
    void ExitDialogEnded(TExitOutcome outcome);

private:
    void AnswerClick(int position);
    bool bankLoaded_ = false;

    // What the quiz shows, on this window's controls.
    std::unique_ptr<QuizWindow> quizWindow_;
};

extern TForm1* Form1;

// Disables the main window and shows the exit dialog.
void RequestExit();
