// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input on POSIX systems: a terminal's echo through termios.
#include "platform/runtime/console.h"

#include "platform/runtime/errors.h"
#include "platform/runtime/text.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <termios.h>
#include <unistd.h>

namespace vcl {

namespace {

constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The terminal as it was, for a signal that ends the program meanwhile.
termios g_savedTerminal;
volatile std::sig_atomic_t g_echoOff = 0;

extern "C" void RestoreTerminalAndDie(int sig) {
    if (g_echoOff) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    // The handler was reset to the default: the signal, raised again, takes
    // effect as soon as this handler returns.
    ::raise(sig);
}

} // namespace

struct EchoOff::Saved {
    std::array<struct sigaction, kSignals.size()> actions{};
};

bool InputIsTerminal() {
    return ::isatty(STDIN_FILENO);
}

EchoOff::EchoOff() : saved_(std::make_unique<Saved>()) {
    if (::tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
        throw Exception(Ansi("Не удалось настроить терминал для ввода пароля"));
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndDie;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &saved_->actions[i]);
    termios quiet = g_savedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL; // the Enter still moves to the next line
    g_echoOff = 1;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
}

EchoOff::~EchoOff() {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    g_echoOff = 0;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &saved_->actions[i], nullptr);
}

std::optional<std::string> ReadInputLine() {
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Exception(Ansi("Не удалось прочитать пароль со стандартного ввода"));
        }
        if (n == 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
        if (c == '\n') return line;
        line += c;
    }
}

} // namespace vcl
