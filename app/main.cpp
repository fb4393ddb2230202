// Viktoriks: a classroom quiz. Reads "Tests.dat" and the pictures from the
// current folder; leaving needs the teacher's exit password.
#include "platform/application.h"
#include "platform/secret.h"
#include "platform/text.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // The quiz itself reads no command line; these two only answer and stop.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("viktoriks " VIKTORIKS_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("Использование: viktoriks\n"
                  "Викторина для урока: вопросы из Tests.dat и картинки из текущей папки.\n"
                  "Выход из программы — только с паролем учителя (viktoriks-passwd).\n"
                  "  --version  показать версию\n"
                  "  --help     показать эту справку");
        return 0;
    }
    vcl::TApplication application(argc, argv);
#ifdef VIKTORIKS_TEST_BUILD
    // The test build reads the exit password from a file the tests provide,
    // never the machine's own setting.
    if (const char* file = std::getenv("VIKTORIKS_TEST_SETTINGS_FILE"))
        vcl::SetExitPasswordFile(file);
#endif
    vcl::Application->Initialize();
    vcl::Application->SetTitle(vcl::Ansi("Викторикс"));
    vcl::Application->SetIcon(QIcon(":/assets/Icon.png"));
    try {
        ExitPassword = vcl::PasswordSetting::Load(vcl::ExitPasswordFile());
        vcl::Application->CreateForm(Form1);
        vcl::Application->CreateForm(Form2);
    } catch (const std::exception& error) {
        // Without both windows there is no quiz to run: say why and stop.
        vcl::Application->ShowException(error);
        return 1;
    }
    if (!ExitPassword.Problem().empty()) vcl::Application->ShowErrorText(ExitPassword.Problem());
    return vcl::Application->Run();
}
