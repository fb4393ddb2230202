// SPDX-License-Identifier: GPL-3.0-or-later
// What a pupil's program could do to the quiz window on Windows, one way at
// a time, and whether the quiz held:
//   viktoriks-attack ACTION    (minimise, notopmost, sysminimise, sysmaximise, offscreen, close)
// Finds the quiz's window by its title, does the one thing, and then watches
// for up to ten seconds until the quiz is back: not minimised nor maximised,
// always on top, inside the work area; for close, until the exit dialog is
// shown (the quiz still there). Prints one line of what it saw; exit status
// 0 when the quiz held, 1 when it did not, 2 when there was no quiz.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

HWND findWindow(const wchar_t* title) {
    for (int i = 0; i < 200; ++i) {
        if (HWND w = ::FindWindowW(nullptr, title)) return w;
        ::Sleep(50);
    }
    return nullptr;
}

struct State {
    bool iconic, zoomed, topmost, inside, visible;
};

State stateOf(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ::GetMonitorInfoW(::MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &info);
    const RECT& a = info.rcWork;
    return {::IsIconic(w) != 0, ::IsZoomed(w) != 0,
            (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0,
            r.left >= a.left && r.top >= a.top && r.right <= a.right && r.bottom <= a.bottom,
            ::IsWindowVisible(w) != 0};
}

bool held(const State& s) {
    return s.visible && !s.iconic && !s.zoomed && s.topmost && s.inside;
}

void print(const char* action, const char* verdict, const State& s) {
    std::printf("%-12s %-5s visible=%d iconic=%d zoomed=%d topmost=%d inside=%d\n", action, verdict,
                s.visible, s.iconic, s.zoomed, s.topmost, s.inside);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: viktoriks-attack ACTION\n");
        return 2;
    }
    const std::string action = argv[1];
    HWND quiz = findWindow(L"Викторикс");
    if (!quiz) {
        std::printf("%-12s no quiz window\n", action.c_str());
        return 2;
    }
    if (action == "minimise")
        ::ShowWindow(quiz, SW_MINIMIZE);
    else if (action == "notopmost")
        ::SetWindowPos(quiz, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    else if (action == "sysminimise")
        ::PostMessageW(quiz, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (action == "sysmaximise")
        ::PostMessageW(quiz, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else if (action == "offscreen")
        ::SetWindowPos(quiz, nullptr, -5000, -5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    else if (action == "close")
        ::PostMessageW(quiz, WM_CLOSE, 0, 0);
    else {
        std::fprintf(stderr, "unknown action %s\n", argv[1]);
        return 2;
    }
    // The change itself may take a moment to arrive: watch, re-evaluating
    // every time, until the quiz holds or the deadline passes.
    State s{};
    for (int i = 0; i < 200; ++i) {
        ::Sleep(50);
        s = stateOf(quiz);
        if (action == "close") {
            HWND dialog = ::FindWindowW(nullptr, L"Право выхода ");
            if (dialog && ::IsWindowVisible(dialog) && ::IsWindow(quiz) && s.visible) {
                print(action.c_str(), "held", s);
                std::printf("%-12s exit dialog shown\n", "");
                return 0;
            }
        } else if (held(s)) {
            print(action.c_str(), "held", s);
            return 0;
        }
    }
    print(action.c_str(), "LOST", s);
    return 1;
}
