// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard held by the program while one of its windows is shown, so
// that no key reaches the window manager or another program: no window menu
// (Alt+Space), no window switching (Alt+Tab), no key that kills the program
// or starts a terminal or run box. Keys typed while another program's window
// has the focus come to the program's window that last had the keyboard.
// Alt+F4 and the rest then reach the forms as keys (forms.h).
//
// On X11 an active keyboard grab: a window manager binds its keys with
// passive grabs, which never fire while another client holds the keyboard,
// and its menus, moves and key cycles cannot take the keyboard either. The
// grab is taken again whenever it was lost (the window unmapped for a
// moment, another client or the window manager holding the keyboard just
// then). Windows keeps its system keys to itself; nothing is held there.
#pragma once

class QWidget;

namespace vcl {

// The window (a top-level widget of the program) takes part in holding the
// keyboard while it is shown, for as long as it lives.
// Lets the keyboard go for a move by the window manager that a button press
// starts (some take the keyboard too for it, and give the move up where they
// cannot); holds it again once the button is up, or 0.3 s after the press
// (where the window manager took the keyboard, as soon as it lets it go).
#ifdef _WIN32
inline void HoldKeyboard(QWidget*) {}
inline void ReleaseKeyboardForMove() {}
#else
void HoldKeyboard(QWidget* window);
void ReleaseKeyboardForMove();
#endif

} // namespace vcl
