// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/onscreen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace vcl {

namespace {

// --- X11: the window properties a window manager keeps -----------------------------

xcb_connection_t* x11Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

struct Atoms {
    xcb_atom_t motif, state, above, sticky, shaded, hidden, maxVert, maxHorz, fullscreen, desktop;
    explicit Atoms(xcb_connection_t* c)
        : motif(atom(c, "_MOTIF_WM_HINTS")), state(atom(c, "_NET_WM_STATE")),
          above(atom(c, "_NET_WM_STATE_ABOVE")), sticky(atom(c, "_NET_WM_STATE_STICKY")),
          shaded(atom(c, "_NET_WM_STATE_SHADED")), hidden(atom(c, "_NET_WM_STATE_HIDDEN")),
          maxVert(atom(c, "_NET_WM_STATE_MAXIMIZED_VERT")),
          maxHorz(atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ")),
          fullscreen(atom(c, "_NET_WM_STATE_FULLSCREEN")), desktop(atom(c, "_NET_WM_DESKTOP")),
          showingDesktop(atom(c, "_NET_SHOWING_DESKTOP")),
          currentDesktop(atom(c, "_NET_CURRENT_DESKTOP")) {}
    xcb_atom_t showingDesktop, currentDesktop;
};

const Atoms& atoms(xcb_connection_t* c) {
    static const Atoms cached(c);
    return cached;
}

constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

std::vector<std::uint32_t> cardinals(xcb_connection_t* c, std::uint32_t window, xcb_atom_t property,
                                     xcb_atom_t type) {
    std::vector<std::uint32_t> values;
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, property, type, 0, 64);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// A request to the window manager about one of our windows (EWMH client
// message to the root window).
std::uint32_t rootOf(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

void ask(xcb_connection_t* c, std::uint32_t window, xcb_atom_t type, std::uint32_t d0,
         std::uint32_t d1 = 0, std::uint32_t d2 = 0) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = 1; // from an application
    xcb_send_event(c, 0, rootOf(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

constexpr std::uint32_t stateRemove = 0, stateAdd = 1;

// Motif hints: functions and decorations given; the only function is moving
// (no resizing, minimising, maximising or closing from the window manager's
// own menu or keys), no decorations at all.
constexpr std::uint32_t motifHints[5] = {1 | 2, 4, 0, 0, 0};

void keepMotifHints(xcb_connection_t* c, std::uint32_t window, xcb_atom_t motif) {
    // Written only when they differ: writing is itself a notice.
    if (cardinals(c, window, motif, motif) ==
        std::vector<std::uint32_t>(std::begin(motifHints), std::end(motifHints)))
        return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motif, motif, 32, 5, motifHints);
}

} // namespace

OnScreenGuard::OnScreenGuard(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    if (x11Connection()) qApp->installNativeEventFilter(this);
}

OnScreenGuard::~OnScreenGuard() {
    if (qApp) qApp->removeNativeEventFilter(this);
}

bool OnScreenGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Move:
            scheduleCheck();
            break;
        case QEvent::Show:
            mapped();
            scheduleCheck();
            break;
        case QEvent::Hide:
            // Hidden by the program; an iconified window is hidden for Qt
            // too (spontaneously), and that is just what must be undone.
            if (!event->spontaneous()) xid_ = 0;
            scheduleCheck();
            break;
        default:
            break;
        }
    return false;
}

void OnScreenGuard::scheduleCheck() {
    if (checkQueued_) return;
    checkQueued_ = true;
    // After the event that brought the notice: the window's state is settled
    // then, and the correction is not nested in the window system's delivery.
    QTimer::singleShot(0, this, [this] {
        checkQueued_ = false;
        check();
    });
}

void OnScreenGuard::check() {
    if (window_->isHidden()) return;
    backToNormalInside();
    checkX11State();
}

void OnScreenGuard::mapped() {
    xcb_connection_t* c = x11Connection();
    QWindow* handle = window_->windowHandle();
    if (!c || !handle) return;
    xid_ = static_cast<std::uint32_t>(handle->winId());
    const Atoms& a = atoms(c);
    keepMotifHints(c, xid_, a.motif);
    // On every desktop: set before the window manager first looks, asked for
    // afterwards (a managed window's desktop is the window manager's).
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xid_, a.desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    ask(c, xid_, a.desktop, allDesktops);
    ask(c, xid_, a.state, stateAdd, a.sticky);
    xcb_flush(c);
}

void OnScreenGuard::checkX11State() {
    xcb_connection_t* c = x11Connection();
    if (!c || !xid_) return;
    const Atoms& a = atoms(c);
    keepMotifHints(c, xid_, a.motif);
    bool corrected = false;
    const auto request = [&](std::uint32_t window, xcb_atom_t type, std::uint32_t d0,
                             std::uint32_t d1 = 0) {
        ask(c, window, type, d0, d1);
        corrected = true;
    };
    const std::vector<std::uint32_t> states = cardinals(c, xid_, a.state, XCB_ATOM_ATOM);
    const auto has = [&](xcb_atom_t s) {
        return std::find(states.begin(), states.end(), s) != states.end();
    };
    // "Show desktop" ends: the window manager shows the windows again.
    const std::vector<std::uint32_t> showing =
        cardinals(c, rootOf(c), a.showingDesktop, XCB_ATOM_CARDINAL);
    if (!showing.empty() && showing.front() != 0) request(rootOf(c), a.showingDesktop, 0);
    // Iconified or unmapped otherwise: a map request brings it back.
    bool unmapped = false;
    const xcb_get_window_attributes_cookie_t cookie = xcb_get_window_attributes(c, xid_);
    if (xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, cookie, nullptr)) {
        unmapped = attributes->map_state != XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
    }
    if (unmapped || has(a.hidden)) {
        xcb_map_window(c, xid_);
        corrected = true;
    }
    for (const xcb_atom_t s : {a.shaded, a.hidden, a.maxVert, a.maxHorz, a.fullscreen})
        if (has(s)) request(xid_, a.state, stateRemove, s);
    const bool onTop = window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (onTop != has(a.above)) request(xid_, a.state, onTop ? stateAdd : stateRemove, a.above);
    const std::vector<std::uint32_t> desktop = cardinals(c, xid_, a.desktop, XCB_ATOM_CARDINAL);
    if (unmapped || (!desktop.empty() && desktop.front() != allDesktops)) {
        // Some window managers keep a window sent to another desktop there,
        // hidden, though it says it is on all: back to the desktop shown,
        // then on all again.
        const std::vector<std::uint32_t> current =
            cardinals(c, rootOf(c), a.currentDesktop, XCB_ATOM_CARDINAL);
        if (!current.empty()) request(xid_, a.desktop, current.front());
        request(xid_, a.desktop, allDesktops);
        request(xid_, a.state, stateAdd, a.sticky);
    }
    xcb_flush(c);
    // A window manager in the middle of its own change may pass over a
    // request: look again shortly while corrections are still needed.
    if (!corrected) {
        followUps_ = 0;
    } else if (followUps_ < 25) {
        ++followUps_;
        QTimer::singleShot(40, this, [this] { check(); });
    }
}

bool OnScreenGuard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!xid_ || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7F;
    std::uint32_t window = 0;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        window = notice->window;
        if (xcb_connection_t* c = x11Connection();
            c && window == rootOf(c) && notice->atom == atoms(c).showingDesktop)
            window = xid_;
    } else if (type == XCB_UNMAP_NOTIFY) {
        window = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
    } else if (type == XCB_CONFIGURE_NOTIFY) {
        window = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
    }
    if (window == xid_) scheduleCheck();
    return false;
}

} // namespace vcl
