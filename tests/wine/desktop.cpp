// SPDX-License-Identifier: GPL-3.0-or-later
// Holds Wine's desktop for a whole test run. The first program of a Wine
// prefix that needs the desktop starts its keeper (explorer.exe /desktop),
// and the keeper takes that program's standard error along; it ends a second
// after the last program using the desktop. Started by a test, the keeper
// would hold that test's output open as long as other tests keep the
// desktop busy, and ctest, which waits for the end of a test's output, would
// time the test out although it had ended. This program starts the keeper
// with no test's output attached and keeps it until the Wine server ends
// (wineserver -k). It opens no window. Prints "ready" when the desktop is
// there.
#include <windows.h>

#include <cstdio>

int main() {
    if (!GetDesktopWindow()) {
        std::fputs("wine-desktop: no desktop\n", stderr);
        return 1;
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
