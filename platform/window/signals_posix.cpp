// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/signals.h"

#include "platform/runtime/errors.h"
#include "platform/window/application.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace vcl {

namespace {

constexpr std::array<int, 4> kSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The pipe's writing end, for the signal handler.
volatile std::sig_atomic_t g_writeEnd = -1;

extern "C" void NoteSignal(int signal) {
    // Only what is safe in a signal handler: one write, errno left as found.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (g_writeEnd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(g_writeEnd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

struct TerminationSignals::Pipe {
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    std::array<struct sigaction, kSignals.size()> saved{};
};

TerminationSignals::TerminationSignals() : pipe_(std::make_unique<Pipe>()) {
    // Non-blocking both ways: a handler never waits on a full pipe (a signal
    // then is lost, but one close request is already on its way), and the
    // reader stops when the pipe is empty.
    if (::pipe2(pipe_->fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Exception(Ansi("Не удалось подготовить приём сигналов завершения"));
    pipe_->notifier = std::make_unique<QSocketNotifier>(pipe_->fds[0], QSocketNotifier::Read);
    QObject::connect(pipe_->notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char bytes[64];
        ssize_t n = 0;
        while ((n = ::read(pipe_->fds[0], bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR))
            for (ssize_t i = 0; i < n; ++i)
                Dispatch([&] {
                    if (OnSignal) OnSignal(bytes[i]);
                });
    });
    g_writeEnd = pipe_->fds[1];

    struct sigaction action {};
    action.sa_handler = NoteSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &pipe_->saved[i]);
}

TerminationSignals::~TerminationSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &pipe_->saved[i], nullptr);
    g_writeEnd = -1;
    pipe_->notifier.reset();
    ::close(pipe_->fds[0]);
    ::close(pipe_->fds[1]);
}

} // namespace vcl
