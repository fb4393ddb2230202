// Viktoriks: a classroom quiz. Reads "Tests.dat" and the pictures from the
// current folder; leaving needs the teacher's exit password.
#include "platform/application.h"
#include "platform/secret.h"
#include "platform/text.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <cstdlib>

int main(int argc, char** argv) {
    vcl::TApplication application(argc, argv);
#ifdef VIKTORIKS_TEST_BUILD
    // The test build reads the exit password from a file the tests provide,
    // never the machine's own setting.
    if (const char* file = std::getenv("VIKTORIKS_TEST_SETTINGS_FILE"))
        vcl::SetExitPasswordFile(file);
#endif
    vcl::Application->Initialize();
    vcl::Application->SetTitle(vcl::Ansi("Викторикс"));
    vcl::Application->SetIcon(vcl::PngIcon(":/assets/Icon.png"));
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
