// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/keygrab.h"

#include "platform/window/x11.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vcl {

namespace {

// One hold for the whole program: the keyboard is grabbed on the shown
// window that last had it (owner events on, so a key goes to whichever of
// the program's windows has the focus, and to that window when another
// program's has it).
class KeyboardHold : public QObject, public QAbstractNativeEventFilter {
public:
    static KeyboardHold& Instance() {
        static QPointer<KeyboardHold> hold;
        if (!hold) hold = new KeyboardHold;
        return *hold;
    }

    void Watch(QWidget* window) {
        // Ahead of the guards' own filters, which keep requests to the
        // window manager from Qt.
        qApp->installNativeEventFilter(this);
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, &KeyboardHold::schedule);
        windows_.insert(windows_.begin(), window);
        // One still hidden is held once it is mapped.
        if (!window->isHidden()) schedule();
    }

    void ReleaseForMove() {
        xcb_connection_t* c = x11Connection();
        if (!c) return;
        if (held_) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
        held_ = false;
        paused_ = true;
        pauseTicks_ = 0;
        retry_.stop();
        pause_.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::WindowActivate:
            // The latest to have the keyboard gets the keys while another
            // program's window has the focus.
            if (auto* window = qobject_cast<QWidget*>(watched)) {
                std::erase(windows_, window);
                windows_.emplace_back(window);
            }
            schedule();
            break;
        case QEvent::Hide:
            // Shown: held once it is mapped (the map notice), since a grab
            // on a window not yet viewable fails.
            schedule();
            break;
        default:
            break;
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY: {
            // One of the program's own windows (a notice about itself, not
            // about a child of the root): the grab's window may have become
            // viewable, or gone, or a menu of Qt's that held the keyboard
            // may have closed.
            const auto* notice = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (notice->event == notice->window) schedule();
            break;
        }
        case XCB_CLIENT_MESSAGE:
            cancelKeyboardMove(reinterpret_cast<const xcb_client_message_event_t*>(event));
            break;
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT:
            // The focus moved while the keyboard was held, or a grab (ours
            // or another's) began or ended.
            schedule();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Lives as long as the application.
    KeyboardHold() : QObject(qApp) {
        qApp->installNativeEventFilter(this);
        retry_.setSingleShot(true);
        connect(&retry_, &QTimer::timeout, this, &KeyboardHold::take);
        // Held again when the buttons are up, or after a while during the
        // move: a window manager that took the keyboard for it still holds
        // it then, and the grab waits for its end; one that moves with the
        // pointer alone leaves the keys free no longer than that.
        pause_.setInterval(100);
        connect(&pause_, &QTimer::timeout, this, [this] {
            if (buttonsDown() && ++pauseTicks_ < 3) return;
            pause_.stop();
            paused_ = false;
            failures_ = 0;
            take();
        });
    }

    static bool buttonsDown() {
        xcb_connection_t* c = x11Connection();
        if (!c) return false;
        xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(
            c, xcb_query_pointer(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root),
            nullptr);
        constexpr std::uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
        const bool down = pointer && (pointer->mask & buttons);
        std::free(pointer);
        return down;
    }

    // A move or resize by the keyboard that another program asks the window
    // manager for (_NET_WM_MOVERESIZE, seen on the root window): its keys
    // come to the program now, so the window manager would wait for them
    // with the window in its hands (KWin moves it with the pointer until a
    // click). Called off at once.
    void cancelKeyboardMove(const xcb_client_message_event_t* message) {
        constexpr std::uint32_t sizeKeyboard = 9, moveKeyboard = 10, cancel = 11;
        xcb_connection_t* c = x11Connection();
        if (!c || message->format != 32) return;
        // The action first: the atom is looked up (waiting for the server)
        // only for a message that may be one.
        const std::uint32_t action = message->data.data32[2];
        if (action != sizeKeyboard && action != moveKeyboard) return;
        if (message->type != moveResizeAtom(c)) return;
        const bool ours =
            std::any_of(windows_.begin(), windows_.end(), [&](const QPointer<QWidget>& w) {
                return w && w->windowHandle() && w->windowHandle()->handle() &&
                       w->windowHandle()->winId() == message->window;
            });
        if (!ours) return;
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = message->window;
        request.type = message->type;
        request.data.data32[2] = cancel;
        request.data.data32[4] = 1; // from an application
        xcb_send_event(c, 0, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(c);
    }

    static xcb_atom_t moveResizeAtom(xcb_connection_t* c) {
        static const xcb_atom_t atom = internAtom(c, "_NET_WM_MOVERESIZE");
        return atom;
    }

    void schedule() {
        if (queued_) return;
        queued_ = true;
        QTimer::singleShot(0, this, [this] {
            queued_ = false;
            take();
        });
    }

    // The X window to hold the keyboard on. The one of the program's windows
    // that has the focus: a grab there changes nobody's focus (a grab on
    // another window would move the focus for every client, the window
    // manager included, as if it had been set). While another program's
    // window has the focus, the window held already; else the shown window
    // that had the keyboard last. With one window shown, that one.
    std::uint32_t target(xcb_connection_t* c) {
        std::erase_if(windows_, [](const QPointer<QWidget>& w) { return w.isNull(); });
        std::vector<std::uint32_t> shown;
        for (const QPointer<QWidget>& window : windows_) {
            const QWindow* handle = window->windowHandle();
            if (!window->isHidden() && handle && handle->handle())
                shown.push_back(static_cast<std::uint32_t>(handle->winId()));
        }
        if (shown.size() <= 1) return shown.empty() ? 0 : shown.front();
        std::uint32_t focus = 0;
        if (xcb_get_input_focus_reply_t* reply =
                xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)) {
            focus = reply->focus;
            std::free(reply);
        }
        for (const std::uint32_t candidate : {focus, held_ ? heldOn_ : 0})
            if (candidate && std::find(shown.begin(), shown.end(), candidate) != shown.end())
                return candidate;
        return shown.back();
    }

    void take() {
        xcb_connection_t* c = x11Connection();
        if (!c || paused_) return;
        const std::uint32_t window = target(c);
        if (!window) {
            if (held_) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            xcb_flush(c);
            held_ = false;
            failures_ = 0;
            retry_.stop();
            return;
        }
        // Taken again even when held: a grab of ours in place is only
        // renewed, and one lost without a notice is back.
        xcb_grab_keyboard_reply_t* reply =
            xcb_grab_keyboard_reply(c,
                                    xcb_grab_keyboard(c, 1, window, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr);
        held_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        if (held_) {
            heldOn_ = window;
            failures_ = 0;
            retry_.stop();
            return;
        }
        // Not viewable yet, or the keyboard held by someone else (the window
        // manager in a move of its own, another program): tried again, soon
        // at first, then at a slower pace.
        ++failures_;
        retry_.start(failures_ < 20 ? 50 : 500);
    }

    std::vector<QPointer<QWidget>> windows_; // last activated last
    QTimer retry_;
    QTimer pause_;
    bool paused_ = false;
    int pauseTicks_ = 0;
    bool queued_ = false;
    bool held_ = false;
    std::uint32_t heldOn_ = 0;
    int failures_ = 0;
};

} // namespace

void HoldKeyboard(QWidget* window) {
    if (x11Connection()) KeyboardHold::Instance().Watch(window);
}

void ReleaseKeyboardForMove() {
    if (x11Connection()) KeyboardHold::Instance().ReleaseForMove();
}

} // namespace vcl
