// SPDX-License-Identifier: GPL-3.0-or-later
// What the keyboard will type: whether Caps Lock is on and which language the
// active layout writes when it is not one of Latin letters. One
// implementation per window system (keyboard_x11.cpp, keyboard_win32.cpp);
// where neither applies (the offscreen platform) the keyboard reads as Latin
// without Caps Lock.
#pragma once

#include "platform/runtime/text.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vcl {

struct KeyboardState {
    bool capsLock = false;
    // The language of the active layout as the words after "Раскладка: "
    // ("русская"), Windows-1251; empty for a layout of Latin letters.
    AnsiString language;
    bool operator==(const KeyboardState&) const = default;
};

// Follows the keyboard of the window system while it lives.
class KeyboardWatch {
public:
    KeyboardWatch();
    ~KeyboardWatch();
    KeyboardWatch(const KeyboardWatch&) = delete;
    KeyboardWatch& operator=(const KeyboardWatch&) = delete;

    KeyboardState State() const;
    // Runs after Caps Lock, the active layout or the program's window with
    // the keyboard changed, once the event that told of it is handled.
    std::function<void()> OnChange;

private:
    class System; // the window system's part
    // What the window system's part calls when the keyboard may have changed.
    void recheck();
    void follow();

    std::unique_ptr<System> system_;
    std::unique_ptr<QObject> context_;
    bool pending_ = false;
};

// The language of a layout named as X11 names them ("ru", "ua", "rs(latin)"),
// as the words after "Раскладка: ", Windows-1251; empty for the layouts of
// Latin letters and for names not known here.
AnsiString LayoutLanguage(std::string_view layout);

// The layout of a group (0-based) in the keyboard's symbols as X11 names them
// ("pc+us+ru:2+inet(evdev)": group 1 is "ru"); empty when none is found.
std::string LayoutOfGroup(std::string_view symbols, int group);

} // namespace vcl
