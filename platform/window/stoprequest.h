// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the lesson from the administrator: "viktoriks-lesson stop",
// run as root, ends every quiz of the machine the way the right exit
// password does.
//
// On POSIX systems the request is SIGUSR1 sent by root: the handler takes
// the sender's user from the signal's information and passes on only a
// signal sent with kill(2) by uid 0; a signal a pupil sends to his own
// program is ignored. The handler only
// writes into a pipe; the event loop reads it and runs OnStop as an event.
//
// On Windows there is no such request yet: "viktoriks-lesson stop" is a
// Linux tool, and there OnStop never runs. The lesson ends through the exit
// password.
#pragma once

#include <functional>
#include <memory>

namespace vcl {

class StopRequests {
public:
    // Listens from now on; needs the application object. One at a time.
    StopRequests();
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // Runs on the user-interface thread for each request accepted.
    std::function<void()> OnStop;

private:
    struct Listener;
    std::unique_ptr<Listener> listener_;
};

} // namespace vcl
