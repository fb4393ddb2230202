// SPDX-License-Identifier: GPL-3.0-or-later
// Viktoriks: a classroom quiz. Reads "Tests.dat" and the pictures from the
// current folder; leaving needs the teacher's exit password.
#include "kit/cli.h"
#include "platform/runtime/secret.h"
#include "platform/runtime/text.h"
#include "platform/window/application.h"
#include "platform/window/display.h"
#include "platform/window/signals.h"
#include "platform/window/stoprequest.h"
#include "ui/ResultsJournal.h"
#include "ui/StartUp.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QCommandLineParser>
#include <memory>

namespace {

const kit::ToolInfo Info = {
    "viktoriks", "[--help | --version | --error-box ТЕКСТ]",
    "Викторина для урока: вопросы из Tests.dat и картинки из текущей папки.\n"
    "Выход из программы — только с паролем учителя (viktoriks-passwd).",
    ""};

} // namespace

int main(int argc, char** argv) {
    // The quiz itself reads no command line: --help and --version answer and
    // stop, anything else is refused before a window opens. --error-box TEXT
    // shows TEXT (UTF-8) in the program's own error box and stops with
    // status 1: viktoriks-lesson says so why it cannot start the quiz.
    QString errorBoxText;
    {
        QCommandLineParser parser;
        const QCommandLineOption errorBox(
            "error-box", kit::u8("показать ТЕКСТ в окне ошибки программы и завершиться"),
            kit::u8("ТЕКСТ"));
        if (auto done =
                kit::ParseCommandLine(parser, Info, {errorBox}, kit::Arguments(argc, argv), 0))
            return *done;
        if (parser.isSet(errorBox)) errorBoxText = parser.value(errorBox);
    }
    // The quiz's display is its own: no platform, plugin, scale or font the
    // pupil's environment or command line names.
    if (!vcl::TakeQuizDisplay()) return 1;
    int qtArgc = 1;
    vcl::TApplication application(qtArgc, argv);
    PrepareApplication(); // error boxes from here on carry the title
    if (!errorBoxText.isNull()) {
        vcl::Application->ShowErrorText(vcl::ToAnsi(errorBoxText));
        return 1;
    }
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
