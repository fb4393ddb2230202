// SPDX-License-Identifier: GPL-3.0-or-later
// No end of the lesson from the administrator on Windows ("viktoriks-lesson
// stop" is a Linux tool): nothing listens, and OnStop never runs.
#include "platform/window/stoprequest.h"

namespace vcl {

struct StopRequests::Listener {};

StopRequests::StopRequests() = default;
StopRequests::~StopRequests() = default;

} // namespace vcl
