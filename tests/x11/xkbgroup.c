// SPDX-License-Identifier: GPL-3.0-or-later
// Switches the keyboard layout as a desktop's layout switcher does: locks the
// XKB group of the core keyboard.
//
//   viktoriks-test-xkb-group N     N: the group, 0 for the first layout
#include <X11/XKBlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s GROUP\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const int ok = XkbLockGroup(display, XkbUseCoreKbd, (unsigned)atoi(argv[1]));
    XSync(display, False);
    XCloseDisplay(display);
    return ok ? 0 : 1;
}
