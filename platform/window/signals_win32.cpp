// SPDX-License-Identifier: GPL-3.0-or-later
// The console's close requests on Windows: Ctrl+C, Ctrl+Break and the
// console window's closing would end the program at once when it runs from
// a console. While a TerminationSignals object lives they are caught; the
// system calls the handler on a thread of its own, which hands the request to
// the user-interface thread as the signal of the same meaning (SIGINT for
// Ctrl+C, SIGTERM for the others). A log-off or shut-down reaches the
// program as a session-end request instead (TApplication).
#include "platform/window/signals.h"

#include "platform/window/application.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <csignal>

#include <windows.h>

namespace vcl {

namespace {

std::atomic<TerminationSignals*> g_receiver{nullptr};

BOOL WINAPI NoteConsoleRequest(DWORD kind) {
    TerminationSignals* receiver = g_receiver.load();
    if (!receiver || !QCoreApplication::instance()) return FALSE;
    const int signal = kind == CTRL_C_EVENT ? SIGINT : SIGTERM;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [signal] {
            if (TerminationSignals* r = g_receiver.load())
                Dispatch([&] {
                    if (r->OnSignal) r->OnSignal(signal);
                });
        },
        Qt::QueuedConnection);
    return TRUE;
}

} // namespace

struct TerminationSignals::Pipe {};

TerminationSignals::TerminationSignals() {
    g_receiver = this;
    ::SetConsoleCtrlHandler(NoteConsoleRequest, TRUE);
}

TerminationSignals::~TerminationSignals() {
    ::SetConsoleCtrlHandler(NoteConsoleRequest, FALSE);
    g_receiver = nullptr;
}

} // namespace vcl
