// SPDX-License-Identifier: GPL-3.0-or-later
// The termination signals as close requests.
//
// SIGTERM, SIGHUP, SIGINT and SIGQUIT would end the program at once, past
// its exit lock. While a TerminationSignals object lives, each of them is
// caught instead: the signal handler only writes the signal's number into a
// pipe, and the event loop, reading the pipe, hands the signal to OnSignal as
// an event like any other. SIGKILL and SIGSTOP cannot be caught.
#pragma once

#include <functional>
#include <memory>

namespace vcl {

class TerminationSignals {
public:
    // Catches the signals from now on. Needs the application object. Only one
    // object may live at a time.
    TerminationSignals();
    // Gives the signals back their earlier actions.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Runs on the user-interface thread, once for every signal caught.
    std::function<void(int signal)> OnSignal;

private:
    struct Pipe;
    std::unique_ptr<Pipe> pipe_;
};

} // namespace vcl
