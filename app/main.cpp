// SPDX-License-Identifier: GPL-3.0-or-later
// Viktoriks: a classroom quiz. Reads "Tests.dat" and the pictures from the
// current folder; leaving needs the teacher's exit password.
#include "platform/application.h"
#include "platform/licence.h"
#include "platform/secret.h"
#include "platform/signals.h"
#include "platform/text.h"
#include "ui/StartUp.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // The quiz itself reads no command line; these two only answer and stop.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("viktoriks " VIKTORIKS_VERSION "\n", stdout);
        std::fputs(vcl::kLicenceText, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("Использование: viktoriks\n"
                  "Викторина для урока: вопросы из Tests.dat и картинки из текущей папки.\n"
                  "Выход из программы — только с паролем учителя (viktoriks-passwd).\n"
                  "  --error-box ТЕКСТ  показать ТЕКСТ в окне ошибки программы и завершиться\n"
                  "  --version  показать версию\n"
                  "  --help     показать эту справку");
        return 0;
    }
    vcl::TApplication application(argc, argv);
    PrepareApplication(); // error boxes from here on carry the title
    // --error-box TEXT: the program's own error box with TEXT (UTF-8), then
    // status 1; viktoriks-lesson says so why it cannot start the quiz.
    if (argc == 3 && std::strcmp(argv[1], "--error-box") == 0) {
        vcl::Application->ShowErrorText(vcl::Ansi(argv[2]));
        return 1;
    }
    // A termination signal is one more close request of the main window: it
    // brings the exit dialog like any other. Until the window exists, the
    // signals wait in their pipe.
    vcl::TerminationSignals terminationSignals;
    terminationSignals.OnSignal = [](int) {
        if (Form1) Form1->close();
    };
    try {
        ExitPassword = vcl::PasswordSetting::Load(vcl::ExitPasswordFile());
        StartUp();
    } catch (const std::exception& error) {
        // Without both windows there is no quiz to run: say why and stop.
        vcl::Application->ShowException(error);
        return 1;
    }
    if (!ExitPassword.Problem().empty()) vcl::Application->ShowErrorText(ExitPassword.Problem());
    return vcl::Application->Run();
}
