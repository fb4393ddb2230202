// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard on X11: the XKB state (locked modifiers, the active group) and
// the names of the groups' layouts, followed through the XKB events that the
// program's connection receives.
#include "platform/window/keyboard.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <X11/XKBlib.h>

namespace vcl {

class KeyboardWatch::System : public QAbstractNativeEventFilter {
public:
    explicit System(KeyboardWatch& owner) : owner_(owner) {
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        display_ = x11 ? x11->display() : nullptr;
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!display_ ||
            !XkbQueryExtension(display_, &opcode, &xkbEvent_, &error, &major, &minor)) {
            display_ = nullptr;
            return;
        }
        qApp->installNativeEventFilter(this);
    }
    ~System() override {
        if (display_ && qApp) qApp->removeNativeEventFilter(this);
    }
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    KeyboardState Read() const {
        KeyboardState state;
        if (!display_) return state;
        XkbStateRec xkb{};
        if (XkbGetState(display_, XkbUseCoreKbd, &xkb) != Success) return state;
        state.capsLock = (xkb.locked_mods & LockMask) != 0;
        XkbDescPtr keyboard = XkbAllocKeyboard();
        if (!keyboard) return state;
        if (XkbGetNames(display_, XkbSymbolsNameMask, keyboard) == Success && keyboard->names &&
            keyboard->names->symbols != None) {
            if (char* symbols = XGetAtomName(display_, keyboard->names->symbols)) {
                state.language = LayoutLanguage(LayoutOfGroup(symbols, xkb.group));
                XFree(symbols);
            }
        }
        XkbFreeKeyboard(keyboard, 0, True);
        return state;
    }

    // Every XKB event (a changed state, a new keymap, a new keyboard) may
    // change what the keyboard types; the state is read again once the
    // events at hand are handled.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == xkbEvent_) owner_.recheck();
        return false;
    }

private:
    KeyboardWatch& owner_;
    Display* display_ = nullptr;
    int xkbEvent_ = -1;
};

KeyboardWatch::KeyboardWatch() : system_(std::make_unique<System>(*this)) {
    follow();
}

KeyboardWatch::~KeyboardWatch() = default;

KeyboardState KeyboardWatch::State() const {
    return system_->Read();
}

} // namespace vcl
