// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartUp.h"

#include "Unit1.h"
#include "Unit2.h"
#include "platform/runtime/text.h"
#include "platform/window/application.h"

void PrepareApplication() {
    vcl::Application->Initialize();
    vcl::Application->SetTitle(vcl::Ansi("Викторикс"));
    vcl::Application->SetIcon(vcl::PngIcon(":/assets/Icon.png"));
}

void StartUp() {
    PrepareApplication();
    vcl::Application->CreateForm(Form1);
    vcl::Application->CreateForm(Form2);
    // The dialog tells the main window how each visit ends.
    Form2->OnOutcome = [](TExitOutcome outcome) { Form1->ExitDialogEnded(outcome); };
}
