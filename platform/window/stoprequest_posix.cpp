// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/stoprequest.h"

#include "platform/runtime/errors.h"
#include "platform/window/application.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace vcl {

namespace {

volatile std::sig_atomic_t g_stopWriteEnd = -1;

extern "C" void NoteStop(int, siginfo_t* info, void*) {
    // Only root may end the lesson. Only kill(2) counts (SI_USER): there the
    // kernel itself fills in the sender's user, while sigqueue lets another
    // process of the same user write any user it likes into the information.
    if (!info || info->si_code != SI_USER || info->si_uid != 0) return;
    const int savedErrno = errno;
    const unsigned char byte = 1;
    if (g_stopWriteEnd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(g_stopWriteEnd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

struct StopRequests::Listener {
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction saved {};
};

StopRequests::StopRequests() : listener_(std::make_unique<Listener>()) {
    if (::pipe2(listener_->fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Exception(Ansi("Не удалось подготовить приём команды конца урока"));
    listener_->notifier =
        std::make_unique<QSocketNotifier>(listener_->fds[0], QSocketNotifier::Read);
    QObject::connect(listener_->notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char bytes[16];
        ssize_t n = 0;
        bool requested = false;
        while ((n = ::read(listener_->fds[0], bytes, sizeof bytes)) > 0 ||
               (n < 0 && errno == EINTR))
            requested = requested || n > 0;
        // Several requests at once end the lesson once.
        if (requested)
            Dispatch([this] {
                if (OnStop) OnStop();
            });
    });
    g_stopWriteEnd = listener_->fds[1];

    struct sigaction action {};
    action.sa_sigaction = NoteStop;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, &listener_->saved);
}

StopRequests::~StopRequests() {
    ::sigaction(SIGUSR1, &listener_->saved, nullptr);
    g_stopWriteEnd = -1;
    listener_->notifier.reset();
    ::close(listener_->fds[0]);
    ::close(listener_->fds[1]);
}

} // namespace vcl
