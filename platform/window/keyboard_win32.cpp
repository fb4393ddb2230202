// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard on Windows: Caps Lock's toggle state and the input language of
// the program's thread, followed through the window messages that change them.
#include "platform/window/keyboard.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <cstdint>
#include <windows.h>

namespace vcl {

namespace {

// The input languages of the layouts that do not write Latin letters, by the
// names X11 gives their layouts.
const char* LayoutOfLanguage(LANGID id) {
    switch (PRIMARYLANGID(id)) {
    case LANG_RUSSIAN:
        return "ru";
    case LANG_TATAR:
        return "ru(tt)";
    case LANG_BASHKIR:
        return "ru(bak)";
    case LANG_UKRAINIAN:
        return "ua";
    case LANG_BELARUSIAN:
        return "by";
    case LANG_KAZAK:
        return "kz";
    case LANG_KYRGYZ:
        return "kg";
    case LANG_TAJIK:
        return "tj";
    case LANG_MONGOLIAN:
        return "mn";
    case LANG_BULGARIAN:
        return "bg";
    case LANG_MACEDONIAN:
        return "mk";
    case LANG_GREEK:
        return "gr";
    case LANG_HEBREW:
        return "il";
    case LANG_ARABIC:
        return "ara";
    case LANG_PERSIAN:
        return "ir";
    case LANG_GEORGIAN:
        return "ge";
    case LANG_ARMENIAN:
        return "am";
    case LANG_THAI:
        return "th";
    case LANG_SERBIAN: // Serbian, Croatian and Bosnian share the number
        return SUBLANGID(id) == SUBLANG_SERBIAN_CYRILLIC ||
                       SUBLANGID(id) == SUBLANG_SERBIAN_BOSNIA_HERZEGOVINA_CYRILLIC
                   ? "rs"
                   : "";
    default:
        return "";
    }
}

} // namespace

class KeyboardWatch::System : public QAbstractNativeEventFilter {
public:
    explicit System(KeyboardWatch& owner) : owner_(owner) {
        if (qApp) qApp->installNativeEventFilter(this);
    }
    ~System() override {
        if (qApp) qApp->removeNativeEventFilter(this);
    }
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    static KeyboardState Read() {
        KeyboardState state;
        state.capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
        const auto layout = reinterpret_cast<std::uintptr_t>(GetKeyboardLayout(0));
        state.language = LayoutLanguage(LayoutOfLanguage(static_cast<LANGID>(layout & 0xFFFF)));
        return state;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        const bool capsKey =
            (msg->message == WM_KEYUP || msg->message == WM_KEYDOWN) && msg->wParam == VK_CAPITAL;
        if (capsKey || msg->message == WM_INPUTLANGCHANGE) owner_.recheck();
        return false;
    }

private:
    KeyboardWatch& owner_;
};

KeyboardWatch::KeyboardWatch() : system_(std::make_unique<System>(*this)) {
    follow();
}

KeyboardWatch::~KeyboardWatch() = default;

KeyboardState KeyboardWatch::State() const {
    return System::Read();
}

} // namespace vcl
