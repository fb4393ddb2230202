// SPDX-License-Identifier: GPL-3.0-or-later
// The quiz program's own display. The pupil's environment must not decide
// where and how large the quiz appears: the program chooses the window
// system's platform itself and lays its windows out in the screen's pixels.
// (The tools and the tests choose their platform on their own; only the
// quiz program calls these.)
#pragma once

#include "platform/runtime/text.h"

namespace vcl {

// Before the application object exists: takes the window system's platform
// (on Linux always X11 through xcb, whatever QT_QPA_PLATFORM says), removes
// the variables through which Qt would take its plugins, scale, font density,
// style or fonts from elsewhere, and turns high-DPI scaling off, so that the
// windows have their laid-out size in pixels. Returns false when there is no
// display to show the quiz on; the reason is then on the standard error
// output, in Russian and English, and the program should end with status 1.
bool TakeQuizDisplay();

// Once the application object exists: empty when this desktop session can
// keep the quiz window above the others (an X11 session, or Xwayland under
// KWin or mutter), otherwise the warning to show at start (Windows-1251).
AnsiString SessionWarning();

} // namespace vcl
