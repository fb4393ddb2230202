// Viktoriks: a classroom quiz. Reads "Tests.dat" and the pictures from the
// current folder; leaving needs the teacher's exit password.
#include "platform/application.h"
#include "platform/secret.h"
#include "platform/signals.h"
#include "platform/stoprequest.h"
#include "platform/text.h"
#include "ui/ResultsJournal.h"
#include "ui/StartUp.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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
    PrepareApplication(); // error boxes from here on carry the title
    // A termination signal is one more close request of the main window: it
    // brings the exit dialog like any other. Until the window exists, the
    // signals wait in their pipe.
    vcl::TerminationSignals terminationSignals;
    terminationSignals.OnSignal = [](int) {
        if (Form1) Form1->close();
    };
    // "viktoriks-lesson stop" from root: the lesson ends as with the password.
    vcl::StopRequests stopRequests;
    stopRequests.OnStop = [] {
        if (Form1 && Form2) LeaveProgram();
    };
    // The results journal, only when the administrator switched it on.
    const std::unique_ptr<JournalSession> journal = JournalFromSetting();
    try {
        ExitPassword = vcl::PasswordSetting::Load(vcl::ExitPasswordFile());
        StartUp();
        if (journal) journal->Begin();
    } catch (const std::exception& error) {
        // Without both windows there is no quiz to run: say why and stop.
        vcl::Application->ShowException(error);
        return 1;
    }
    if (!ExitPassword.Problem().empty()) vcl::Application->ShowErrorText(ExitPassword.Problem());
    const int status = vcl::Application->Run();
    if (journal) journal->WaitDelivered();
    return status;
}
