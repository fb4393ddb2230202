// Viktoriks: a classroom quiz. Reads "Tests.dat" and the pictures from the
// current folder; leaving needs the teacher's exit password.
#include "kit/cli.h"
#include "platform/application.h"
#include "platform/display.h"
#include "platform/secret.h"
#include "platform/signals.h"
#include "platform/stoprequest.h"
#include "platform/text.h"
#include "ui/ResultsJournal.h"
#include "ui/StartUp.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QCommandLineParser>
#include <memory>

namespace {

const kit::ToolInfo Info = {
    "viktoriks", "[--help | --version]",
    "Викторина для урока: вопросы из Tests.dat и картинки из текущей папки.\n"
    "Выход из программы — только с паролем учителя (viktoriks-passwd).",
    ""};

} // namespace

int main(int argc, char** argv) {
    // The quiz itself reads no command line: --help and --version answer and
    // stop, anything else is refused before a window opens.
    {
        QCommandLineParser parser;
        if (auto done = kit::ParseCommandLine(parser, Info, {}, kit::Arguments(argc, argv), 0))
            return *done;
    }
    // The quiz's display is its own: no platform, plugin, scale or font the
    // pupil's environment or command line names.
    if (!vcl::TakeQuizDisplay()) return 1;
    int qtArgc = 1;
    vcl::TApplication application(qtArgc, argv);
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
    if (const vcl::AnsiString warning = vcl::SessionWarning(); !warning.empty())
        vcl::Application->ShowErrorText(warning);
    const int status = vcl::Application->Run();
    if (journal) journal->WaitDelivered();
    return status;
}
