// The exit dialog: the teacher types the exit password to leave the program.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/secret.h"

class TForm2 : public vcl::TForm {
    Q_OBJECT
public:
    TForm2();

    vcl::TImage* Image1;             // paper texture
    vcl::TLabel* Label1;             // "Введите пароль на право выхода"
    vcl::TSpeedButton* SpeedButton1; // "Ок "
    vcl::TSpeedButton* SpeedButton2; // "Отмена"
    vcl::TMaskEdit* MaskEdit1;       // the password, shown as "*"

    void SpeedButton1Click(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void MaskEdit1KeyPress(vcl::TObject* Sender, char& Key);
};

extern TForm2* Form2;

// The teacher's exit password, read at start-up.
extern vcl::PasswordSetting ExitPassword;

// Compares the edit's text with the exit password; on a match the program
// ends.
void CheckPassword();
