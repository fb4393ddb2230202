// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/onscreen.h"

#include "platform/window/keygrab.h"
#include "platform/window/x11.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace vcl {

namespace {

// --- X11: the window properties a window manager keeps -----------------------------

struct Atoms {
    xcb_atom_t motif, state, above, below, sticky, shaded, hidden, maxVert, maxHorz, fullscreen,
        desktop, showingDesktop, currentDesktop, stackingList, restack, workArea, netName, utf8,
        windowType, activeWindow, supported, supportingCheck, changeState, moveResize,
        moveResizeWindow, closeWindow, frameExtents, kdeChangeState, wmState, winLayer;
    // Each one is `intern(name)`, in the order of the list.
    template <class Intern>
    explicit Atoms(Intern intern)
        : motif(intern("_MOTIF_WM_HINTS")), state(intern("_NET_WM_STATE")),
          above(intern("_NET_WM_STATE_ABOVE")), below(intern("_NET_WM_STATE_BELOW")),
          sticky(intern("_NET_WM_STATE_STICKY")), shaded(intern("_NET_WM_STATE_SHADED")),
          hidden(intern("_NET_WM_STATE_HIDDEN")), maxVert(intern("_NET_WM_STATE_MAXIMIZED_VERT")),
          maxHorz(intern("_NET_WM_STATE_MAXIMIZED_HORZ")),
          fullscreen(intern("_NET_WM_STATE_FULLSCREEN")), desktop(intern("_NET_WM_DESKTOP")),
          showingDesktop(intern("_NET_SHOWING_DESKTOP")),
          currentDesktop(intern("_NET_CURRENT_DESKTOP")),
          stackingList(intern("_NET_CLIENT_LIST_STACKING")), restack(intern("_NET_RESTACK_WINDOW")),
          workArea(intern("_NET_WORKAREA")), netName(intern("_NET_WM_NAME")),
          utf8(intern("UTF8_STRING")), windowType(intern("_NET_WM_WINDOW_TYPE")),
          activeWindow(intern("_NET_ACTIVE_WINDOW")), supported(intern("_NET_SUPPORTED")),
          supportingCheck(intern("_NET_SUPPORTING_WM_CHECK")),
          changeState(intern("WM_CHANGE_STATE")), moveResize(intern("_NET_WM_MOVERESIZE")),
          moveResizeWindow(intern("_NET_MOVERESIZE_WINDOW")),
          closeWindow(intern("_NET_CLOSE_WINDOW")),
          frameExtents(intern("_NET_REQUEST_FRAME_EXTENTS")),
          kdeChangeState(intern("_KDE_WM_CHANGE_STATE")), wmState(intern("WM_STATE")),
          winLayer(intern("_WIN_LAYER")) {}
};

// Every atom is asked for in one batch when the first guard is made, long
// before its window is shown, and the answers are read at the first use: a
// round trip to the server for each name in turn would hold up the window's
// first appearance.
const std::vector<xcb_intern_atom_cookie_t>& atomRequests(xcb_connection_t* c) {
    static std::vector<xcb_intern_atom_cookie_t> sent;
    if (sent.empty()) {
        [[maybe_unused]] const Atoms order([&](const char* name) {
            sent.push_back(
                xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
            return xcb_atom_t{XCB_ATOM_NONE};
        });
    }
    return sent;
}

const Atoms& atoms(xcb_connection_t* c) {
    static const Atoms cached = [c] {
        const std::vector<xcb_intern_atom_cookie_t>& sent = atomRequests(c);
        std::size_t next = 0;
        return Atoms([&](const char*) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, sent[next++], nullptr);
            const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
            std::free(reply);
            return result;
        });
    }();
    return cached;
}

constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

std::uint32_t rootOf(xcb_connection_t* c);

// What a look at one of our windows reads of it and of the root, asked for
// all at once before the look: it then waits for the server once, not at
// every read. Each answer goes to the first read of the same thing during
// the look; those not read are let go at its end. With `place`, where the
// window lies on the root too; with `parent`, the window's place in the tree
// (its parent, for finding the window manager's frame).
class LookAhead {
public:
    LookAhead(xcb_connection_t* c, std::uint32_t window, bool place, bool parent) : c_(c) {
        if (!c || !window || current) return;
        const Atoms& a = atoms(c);
        const std::uint32_t root = rootOf(c);
        if (place) translation_ = {window, xcb_translate_coordinates(c, window, root, 0, 0)};
        for (const xcb_atom_t property :
             {a.state, a.wmState, a.desktop, a.motif, a.netName, xcb_atom_t{XCB_ATOM_WM_NAME},
              xcb_atom_t{XCB_ATOM_WM_NORMAL_HINTS}, a.windowType})
            ask(window, property);
        for (const xcb_atom_t property : {a.showingDesktop, a.currentDesktop})
            ask(root, property);
        attributes_ = {window, xcb_get_window_attributes(c, window)};
        if (parent) trees_.push_back({window, xcb_query_tree(c, window)});
        trees_.push_back({root, xcb_query_tree(c, root)});
        current = this;
    }
    ~LookAhead() {
        if (current != this) return;
        current = nullptr;
        for (const Property& p : properties_)
            xcb_discard_reply(c_, p.cookie.sequence);
        if (attributes_) xcb_discard_reply(c_, attributes_->second.sequence);
        if (translation_) xcb_discard_reply(c_, translation_->second.sequence);
        for (const auto& [window, cookie] : trees_)
            xcb_discard_reply(c_, cookie.sequence);
    }
    LookAhead(const LookAhead&) = delete;
    LookAhead& operator=(const LookAhead&) = delete;

    // The answer asked for ahead, if there is one not yet taken.
    static std::optional<xcb_get_property_cookie_t> property(std::uint32_t window,
                                                             xcb_atom_t property) {
        if (!current) return std::nullopt;
        std::vector<Property>& asked = current->properties_;
        const auto it = std::find_if(asked.begin(), asked.end(), [&](const Property& p) {
            return p.window == window && p.property == property;
        });
        if (it == asked.end()) return std::nullopt;
        const xcb_get_property_cookie_t cookie = it->cookie;
        asked.erase(it);
        return cookie;
    }
    static std::optional<xcb_get_window_attributes_cookie_t> attributes(std::uint32_t window) {
        return current ? taken(current->attributes_, window) : std::nullopt;
    }
    static std::optional<xcb_translate_coordinates_cookie_t> translation(std::uint32_t window) {
        return current ? taken(current->translation_, window) : std::nullopt;
    }
    static std::optional<xcb_query_tree_cookie_t> tree(std::uint32_t window) {
        if (!current) return std::nullopt;
        std::vector<std::pair<std::uint32_t, xcb_query_tree_cookie_t>>& asked = current->trees_;
        const auto it = std::find_if(asked.begin(), asked.end(),
                                     [&](const auto& t) { return t.first == window; });
        if (it == asked.end()) return std::nullopt;
        const xcb_query_tree_cookie_t cookie = it->second;
        asked.erase(it);
        return cookie;
    }

private:
    template <typename Cookie>
    static std::optional<Cookie> taken(std::optional<std::pair<std::uint32_t, Cookie>>& asked,
                                       std::uint32_t window) {
        if (!asked || asked->first != window) return std::nullopt;
        const Cookie cookie = asked->second;
        asked.reset();
        return cookie;
    }

    struct Property {
        std::uint32_t window;
        xcb_atom_t property;
        xcb_get_property_cookie_t cookie;
    };
    void ask(std::uint32_t window, xcb_atom_t property) {
        properties_.push_back(
            {window, property,
             xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024)});
    }

    static inline LookAhead* current = nullptr;
    xcb_connection_t* c_;
    std::vector<Property> properties_;
    std::optional<std::pair<std::uint32_t, xcb_get_window_attributes_cookie_t>> attributes_;
    std::optional<std::pair<std::uint32_t, xcb_translate_coordinates_cookie_t>> translation_;
    std::vector<std::pair<std::uint32_t, xcb_query_tree_cookie_t>> trees_;
};

// A window's place in the tree: the answer asked for ahead when there is one.
xcb_query_tree_reply_t* treeReply(xcb_connection_t* c, std::uint32_t window) {
    const std::optional<xcb_query_tree_cookie_t> ahead = LookAhead::tree(window);
    return xcb_query_tree_reply(c, ahead ? *ahead : xcb_query_tree(c, window), nullptr);
}

// A property of any type: the answer asked for ahead when there is one.
xcb_get_property_reply_t* propertyReply(xcb_connection_t* c, std::uint32_t window,
                                        xcb_atom_t property) {
    const std::optional<xcb_get_property_cookie_t> ahead = LookAhead::property(window, property);
    return xcb_get_property_reply(
        c,
        ahead ? *ahead
              : xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
}

// The 32-bit values of a property's answer (freed here); none when the
// property has another type.
std::vector<std::uint32_t> cardinals(xcb_get_property_reply_t* reply, xcb_atom_t type) {
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* c, std::uint32_t window, xcb_atom_t property,
                                     xcb_atom_t type) {
    return cardinals(propertyReply(c, window, property), type);
}

// A request to the window manager about one of our windows (EWMH client
// message to the root window).
std::uint32_t rootOf(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Who asks, as the window manager reads it: an application about its own
// windows, or a pager (a task bar, a desktop's window list) about any.
constexpr std::uint32_t fromApplication = 1, fromPager = 2;

void ask(xcb_connection_t* c, std::uint32_t window, xcb_atom_t type, std::uint32_t d0,
         std::uint32_t d1 = 0, std::uint32_t d2 = 0, std::uint32_t d3 = fromApplication) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = d3;
    xcb_send_event(c, 0, rootOf(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

constexpr std::uint32_t stateRemove = 0, stateAdd = 1;

// What the running window manager says it does (_NET_SUPPORTED). A request
// for anything else goes unanswered (an Xwayland compositor's window manager
// keeps every window on its one desktop and knows no "above"): asked again
// at every notice, it would be asked for ever. Read afresh when the window
// manager changes.
struct WindowManagerFeatures {
    bool read = false;
    std::optional<xcb_get_property_cookie_t> asked; // sent, the answer not yet read
    std::vector<std::uint32_t> supported;
};

WindowManagerFeatures& features() {
    static WindowManagerFeatures cached;
    return cached;
}

// Asks for the list without waiting for the answer, which the next
// `supports` reads.
void askFeatures(xcb_connection_t* c) {
    WindowManagerFeatures& wm = features();
    if (!wm.read && !wm.asked)
        wm.asked = xcb_get_property(c, 0, rootOf(c), atoms(c).supported, XCB_ATOM_ATOM, 0, 1024);
}

// The window manager changed, or says more: an answer still on its way may
// be older than that.
void forgetFeatures(xcb_connection_t* c) {
    WindowManagerFeatures& wm = features();
    if (wm.asked) xcb_discard_reply(c, wm.asked->sequence);
    wm.asked.reset();
    wm.read = false;
}

bool supports(xcb_connection_t* c, xcb_atom_t what) {
    WindowManagerFeatures& wm = features();
    if (!wm.read) {
        askFeatures(c);
        wm.supported = cardinals(xcb_get_property_reply(c, *wm.asked, nullptr), XCB_ATOM_ATOM);
        wm.asked.reset();
        wm.read = true;
    }
    return std::find(wm.supported.begin(), wm.supported.end(), what) != wm.supported.end();
}

// Client messages that ask the window manager for something, or that a
// window manager sends about a window to the root for pagers: seen since the
// root is watched, and none of them is for Qt.
bool requestToWindowManager(xcb_connection_t* c, const xcb_client_message_event_t* message) {
    const Atoms& a = atoms(c);
    const xcb_atom_t type = message->type;
    return message->window == rootOf(c) || type == a.state || type == a.desktop ||
           type == a.restack || type == a.activeWindow || type == a.changeState ||
           type == a.moveResize || type == a.moveResizeWindow || type == a.closeWindow ||
           type == a.frameExtents || type == a.showingDesktop || type == a.currentDesktop ||
           type == a.kdeChangeState;
}

// Motif hints: functions and decorations given; the functions are moving and
// closing (a close request reaches the close query; no resizing, minimising
// or maximising from the window manager's own menu or keys), no decorations.
constexpr std::uint32_t motifFunctionMove = 4, motifFunctionClose = 32;
constexpr std::uint32_t motifHints[5] = {1 | 2, motifFunctionMove | motifFunctionClose, 0, 0, 0};

// Writes a property only when it differs: writing is itself a notice.
bool keepProperty(xcb_connection_t* c, std::uint32_t window, xcb_atom_t property, xcb_atom_t type,
                  std::uint8_t format, const QByteArray& wanted) {
    xcb_get_property_reply_t* reply = propertyReply(c, window, property);
    bool same = false;
    if (reply) {
        const int bytes = xcb_get_property_value_length(reply);
        same = reply->type == type && reply->format == format &&
               QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), bytes) == wanted;
        std::free(reply);
    }
    if (same) return false;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, format,
                        static_cast<std::uint32_t>(wanted.size() / (format / 8)),
                        wanted.constData());
    return true;
}

QByteArray bytesOf(const std::uint32_t* values, std::size_t count) {
    return QByteArray(reinterpret_cast<const char*>(values), static_cast<qsizetype>(count * 4));
}

QByteArray rawProperty(xcb_connection_t* c, std::uint32_t window, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = propertyReply(c, window, property);
    QByteArray value;
    if (reply) {
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return value;
}

// The top-level window (the window manager's frame, or the window itself)
// that holds a window: a child of the root.
std::uint32_t topLevelOf(xcb_connection_t* c, std::uint32_t window) {
    const std::uint32_t root = rootOf(c);
    for (int depth = 0; window && depth < 8; ++depth) {
        xcb_query_tree_reply_t* tree = treeReply(c, window);
        if (!tree) return 0;
        const std::uint32_t parent = tree->parent;
        std::free(tree);
        if (parent == root) return window;
        window = parent;
    }
    return 0;
}

// Place and size of a child of the root, border included.
QRect rectOf(xcb_get_geometry_reply_t* geometry) {
    return {geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
            geometry->height + 2 * geometry->border_width};
}

// Whether this program made the window (or any other resource): its id lies in
// the range the server gave our connection.
bool ownResource(xcb_connection_t* c, std::uint32_t id) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    return (id & ~setup->resource_id_mask) == setup->resource_id_base;
}

// Whether one program made both windows: their ids lie in the same range.
bool sameMaker(xcb_connection_t* c, std::uint32_t a, std::uint32_t b) {
    const std::uint32_t range = ~xcb_get_setup(c)->resource_id_mask;
    return (a & range) == (b & range);
}

// The client window a window manager's frame holds (the one that has
// WM_STATE, or one another program made: only a window manager puts another
// program's window into its own), looked for a few levels down; 0 for none.
// The last one found is kept: the same window covers again and again.
std::uint32_t clientOf(xcb_connection_t* c, std::uint32_t top, xcb_atom_t wmState) {
    static std::uint32_t lastTop = 0, lastClient = 0;
    if (top == lastTop) return lastClient;
    std::vector<std::uint32_t> level{top};
    std::uint32_t client = 0;
    for (int depth = 0; depth < 4 && !level.empty() && !client; ++depth) {
        std::vector<std::uint32_t> next;
        for (const std::uint32_t w : level) {
            if (!sameMaker(c, w, top) || !cardinals(c, w, wmState, wmState).empty()) {
                client = w;
                break;
            }
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
            if (!tree) continue;
            const xcb_window_t* children = xcb_query_tree_children(tree);
            next.insert(next.end(), children, children + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        level = std::move(next);
    }
    // None yet, at times: a window manager marks the window a moment after
    // it maps the frame, and reparents it a moment after making the frame.
    if (client) {
        lastTop = top;
        lastClient = client;
    }
    return client;
}

// A stacking request about a window of another program, which may be gone
// by the time it arrives: an error then is nobody's concern.
void restackOther(xcb_connection_t* c, std::uint32_t window, std::uint16_t mask,
                  const std::uint32_t* values) {
    xcb_discard_reply(c, xcb_configure_window_checked(c, window, mask, values).sequence);
}

// An unmanaged window of another program that covers ours goes to the bottom.
// One that comes back over ours again and again (raising itself in a loop,
// or stacked above every window at once by the window manager, as metacity
// does) is unmapped: that alone keeps it off the quiz. A window manager's
// frame (icewm's are unmanaged windows too) is only lowered.
void putAway(xcb_connection_t* c, std::uint32_t window) {
    static std::uint32_t last = 0;
    static int returns = 0;
    static QElapsedTimer first;
    if (window == last && first.isValid() && first.elapsed() < 2000) {
        ++returns;
    } else {
        last = window;
        returns = 0;
        first.start();
    }
    if (returns >= 2 && !clientOf(c, window, atoms(c).wmState)) {
        xcb_discard_reply(c, xcb_unmap_window_checked(c, window).sequence);
        return;
    }
    const std::uint32_t bottom = XCB_STACK_MODE_BELOW;
    restackOther(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &bottom);
}

// Whether Qt's native window of the widget is still the X window.
bool heldByQt(const QWidget* widget, std::uint32_t window) {
    const QWindow* handle = widget->windowHandle();
    return handle && handle->handle() && handle->winId() == window;
}

bool rootEventsSelected = false;

// The events of the root this program takes already (Qt's), asked for with
// the atoms; read when the root is first watched.
xcb_get_window_attributes_cookie_t rootEventsRequest(xcb_connection_t* c) {
    static const xcb_get_window_attributes_cookie_t sent = xcb_get_window_attributes(c, rootOf(c));
    return sent;
}

// Every restack, map and move of a top-level window, of any program, is a
// notice: one of them may cover one of ours.
void watchRootStacking(xcb_connection_t* c) {
    if (rootEventsSelected) return;
    rootEventsSelected = true;
    const std::uint32_t root = rootOf(c);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, rootEventsRequest(c), nullptr);
    const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) |
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
}

std::vector<OnScreenGuard*>& guards() {
    static std::vector<OnScreenGuard*> all;
    return all;
}

// Qt takes every configure notice that comes through the root for a change
// of the screens and reads them all anew, a dozen questions to the server in
// turn. Watching the root's children brings one for each move and restack of
// any program's window; those are kept from Qt (they are no window of Qt's).
// Installed before the guards' own filters, so it comes after them: the
// guards see every notice.
class RootChildNotices : public QObject, public QAbstractNativeEventFilter {
public:
    static void Install(xcb_connection_t* c) {
        static QPointer<RootChildNotices> filter;
        if (filter) return;
        filter = new RootChildNotices(rootOf(c));
        qApp->installNativeEventFilter(filter);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CONFIGURE_NOTIFY) return false;
        const auto* notice = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        return notice->event == root_ && notice->window != root_;
    }

private:
    explicit RootChildNotices(std::uint32_t root) : QObject(qApp), root_(root) {}

    const std::uint32_t root_;
};

// Qt takes the pointer through the X input extension: a button pressed in
// the window comes as its generic event. Gives the time of such a press.
std::optional<std::uint32_t> inputButtonPress(xcb_connection_t* c, const xcb_generic_event_t* event,
                                              std::uint32_t window) {
    static const std::uint8_t opcode = [c] {
        constexpr char name[] = "XInputExtension";
        xcb_query_extension_reply_t* reply =
            xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
        const std::uint8_t code = reply && reply->present ? reply->major_opcode : 0;
        std::free(reply);
        return code;
    }();
    // The input extension's device event, as far as needed here.
    struct DeviceEvent {
        std::uint8_t responseType, extension;
        std::uint16_t sequence;
        std::uint32_t length;
        std::uint16_t eventType, device;
        std::uint32_t time, detail, root, event;
    };
    constexpr std::uint16_t buttonPress = 4;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (!opcode || generic->extension != opcode || generic->event_type != buttonPress)
        return std::nullopt;
    DeviceEvent press;
    std::memcpy(&press, event, sizeof press);
    if (press.event != window) return std::nullopt;
    return press.time;
}

// Whether a child of the root holds one of the program's guarded windows.
bool ownTop(std::uint32_t top) {
    return std::any_of(guards().begin(), guards().end(),
                       [top](const OnScreenGuard* guard) { return guard->HeldBy(top); });
}

// Other programs' windows put beneath ours (the last few): activated later,
// they would have the keyboard while hidden under the quiz.
std::vector<std::uint32_t>& pushedAside() {
    static std::vector<std::uint32_t> windows;
    return windows;
}

} // namespace

OnScreenGuard::OnScreenGuard(QWidget* window, Rank rank)
    : QObject(window), window_(window), rank_(rank) {
    window->installEventFilter(this);
    if (xcb_connection_t* c = x11Connection()) {
        RootChildNotices::Install(c);
        qApp->installNativeEventFilter(this);
        // What the first showing needs is asked for now; the answers come
        // while the window is being built.
        atomRequests(c);
        rootEventsRequest(c);
        xcb_flush(c);
    }
    guards().push_back(this);
    HoldKeyboard(window);
}

OnScreenGuard::~OnScreenGuard() {
    if (qApp) qApp->removeNativeEventFilter(this);
    std::erase(guards(), this);
}

bool OnScreenGuard::HeldBy(std::uint32_t top) const {
    return xid_ && (top == xid_ || top == frame_);
}

void OnScreenGuard::SetRank(Rank rank) {
    if (rank == rank_) return;
    rank_ = rank;
    // Who may lie above whom has changed: every window looks again.
    for (OnScreenGuard* guard : guards())
        guard->scheduleCheck();
}

bool OnScreenGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Move:
        case QEvent::Resize:
            scheduleCheck();
            break;
        case QEvent::Show:
            mapped();
            scheduleCheck();
            break;
        case QEvent::Hide:
            // Hidden by the program; an iconified window is hidden for Qt
            // too (spontaneously), and that is just what must be undone.
            if (!event->spontaneous() && !recreating_) xid_ = 0;
            scheduleCheck();
            break;
        default:
            break;
        }
    return false;
}

void OnScreenGuard::check() {
    if (window_->isHidden()) return;
    QWindow* handle = window_->windowHandle();
    if (!handle) return;
    // Qt makes a new X window for a window shown again at times: the guard
    // follows it.
    if (x11Connection() && handle->handle() && handle->winId() != xid_) mapped();
    bool corrected = backToNormal();
    {
        std::optional<LookAhead> ahead;
        ahead.emplace(x11Connection(), xid_, true, frame_ == 0);
        if (checkPlace()) {
            corrected = true;
            // Moved or resized: Qt rewrites the size hints, which are read
            // anew.
            ahead.reset();
            ahead.emplace(x11Connection(), xid_, false, frame_ == 0);
        }
        if (checkX11State()) corrected = true;
        if (checkX11Properties()) corrected = true;
        if (checkStacking()) corrected = true;
    }
    if (xcb_connection_t* c = x11Connection()) xcb_flush(c);
    // A window manager in the middle of its own change (a drag, a restack of
    // its own) may pass over a request: look again shortly while corrections
    // are still needed.
    if (!corrected) {
        followUps_ = 0;
    } else if (followUps_ < 100) {
        ++followUps_;
        QTimer::singleShot(followUps_ < 25 ? 40 : 200, this, [this] { check(); });
    }
}

bool OnScreenGuard::checkPlace() {
    bool corrected = false;
    const QSize fixed = window_->minimumSize();
    if (fixed == window_->maximumSize() && !fixed.isEmpty() && window_->size() != fixed) {
        window_->resize(fixed);
        corrected = true;
    }
    QWindow* handle = window_->windowHandle();
    const QScreen* screen = handle->screen();
    if (!screen) return corrected;
    // A form draws its own frame: its X window is all of it. A box has the
    // window manager's.
    const bool ownFrame = window_->windowFlags().testFlag(Qt::FramelessWindowHint);
    QRect outer = ownFrame ? window_->geometry() : window_->frameGeometry();
    // Where the window really is: a window manager's own move (a drag, its
    // keyboard move) does not always tell Qt.
    xcb_connection_t* c = x11Connection();
    if (c && xid_) {
        const std::optional<xcb_translate_coordinates_cookie_t> ahead =
            LookAhead::translation(xid_);
        xcb_translate_coordinates_reply_t* real = xcb_translate_coordinates_reply(
            c, ahead ? *ahead : xcb_translate_coordinates(c, xid_, rootOf(c), 0, 0), nullptr);
        if (real) {
            const QPoint frame = window_->geometry().topLeft() - outer.topLeft();
            outer.moveTopLeft(QPoint(real->dst_x, real->dst_y) - frame);
            std::free(real);
        }
    }
    const QPoint inside = Inside(outer, screen->availableGeometry());
    if (inside == outer.topLeft()) {
        askedPlace_.reset();
        return corrected;
    }
    // A window manager that puts the window a little off the place asked
    // for (a frame it keeps around it): the next request makes up for it.
    if (askedPlace_) {
        const QPoint off = outer.topLeft() - *askedPlace_;
        if (off.manhattanLength() <= 16) placeOffset_ = off;
    }
    if (!ownFrame && window_->frameGeometry().topLeft() != inside) window_->move(inside);
    if (ownFrame && window_->pos() != inside) window_->move(inside);
    if (c && xid_) {
        // Asked of the window manager directly too: Qt sends nothing for a
        // place it believes the window has already.
        const QPoint asked = inside - placeOffset_;
        const std::uint32_t place[] = {static_cast<std::uint32_t>(asked.x()),
                                       static_cast<std::uint32_t>(asked.y())};
        xcb_configure_window(c, xid_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        askedPlace_ = asked;
    }
    return true;
}

void OnScreenGuard::mapped() {
    xcb_connection_t* c = x11Connection();
    QWindow* handle = window_->windowHandle();
    if (!handle) return;
    followScreen();
    if (!c) return;
    xid_ = static_cast<std::uint32_t>(handle->winId());
    frame_ = 0;
    windowType_.clear();
    watchRootStacking(c);
    const Atoms& a = atoms(c);
    askFeatures(c); // answered with the Motif hints below: one round trip for both
    if (window_->windowFlags().testFlag(Qt::FramelessWindowHint))
        keepProperty(c, xid_, a.motif, a.motif, 32, bytesOf(motifHints, 5));
    // On every desktop: set before the window manager first looks, asked for
    // afterwards (a managed window's desktop is the window manager's).
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xid_, a.desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    if (supports(c, a.desktop)) ask(c, xid_, a.desktop, allDesktops);
    if (supports(c, a.sticky)) ask(c, xid_, a.state, stateAdd, a.sticky);
    xcb_flush(c);
}

void OnScreenGuard::followScreen() {
    // A screen that changes its size or work area (RandR), or a window moved
    // to another screen: the window must lie inside it.
    QWindow* handle = window_->windowHandle();
    connect(handle, &QWindow::screenChanged, this, &OnScreenGuard::followScreen,
            Qt::UniqueConnection);
    if (QScreen* screen = handle->screen()) {
        connect(screen, &QScreen::geometryChanged, this, &OnScreenGuard::scheduleCheck,
                Qt::UniqueConnection);
        connect(screen, &QScreen::availableGeometryChanged, this, &OnScreenGuard::scheduleCheck,
                Qt::UniqueConnection);
    }
    scheduleCheck();
}

bool OnScreenGuard::checkX11State() {
    xcb_connection_t* c = x11Connection();
    if (!c || !xid_) return false;
    const Atoms& a = atoms(c);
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
    if (supports(c, a.showingDesktop)) {
        const std::vector<std::uint32_t> showing =
            cardinals(c, rootOf(c), a.showingDesktop, XCB_ATOM_CARDINAL);
        if (!showing.empty() && showing.front() != 0) request(rootOf(c), a.showingDesktop, 0);
    }
    // Iconified or unmapped otherwise: a map request brings it back.
    bool unmapped = false;
    const std::optional<xcb_get_window_attributes_cookie_t> ahead = LookAhead::attributes(xid_);
    const xcb_get_window_attributes_cookie_t cookie =
        ahead ? *ahead : xcb_get_window_attributes(c, xid_);
    if (xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, cookie, nullptr)) {
        unmapped = attributes->map_state != XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
    }
    if (unmapped || has(a.hidden)) {
        xcb_map_window(c, xid_);
        corrected = true;
    }
    if (!unmapped && letGo(c)) corrected = true;
    // Only states the window manager keeps: another one in the property
    // (written there by some client) means nothing to it.
    for (const xcb_atom_t s : {a.shaded, a.hidden, a.maxVert, a.maxHorz, a.fullscreen, a.below})
        if (has(s) && supports(c, s)) request(xid_, a.state, stateRemove, s);
    const bool onTop = window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (onTop != has(a.above) && supports(c, a.above))
        request(xid_, a.state, onTop ? stateAdd : stateRemove, a.above);
    if (!supports(c, a.desktop)) return corrected;
    const std::vector<std::uint32_t> desktop = cardinals(c, xid_, a.desktop, XCB_ATOM_CARDINAL);
    if (unmapped || (!desktop.empty() && desktop.front() != allDesktops)) {
        // Some window managers keep a window sent to another desktop there,
        // hidden, though it says it is on all: back to the desktop shown,
        // then on all again.
        const std::vector<std::uint32_t> current =
            cardinals(c, rootOf(c), a.currentDesktop, XCB_ATOM_CARDINAL);
        if (!current.empty()) request(xid_, a.desktop, current.front());
        request(xid_, a.desktop, allDesktops);
        if (supports(c, a.sticky)) request(xid_, a.state, stateAdd, a.sticky);
    }
    return corrected;
}

bool OnScreenGuard::letGo(xcb_connection_t* c) {
    // Shown, but no longer managed by the running window manager (WM_STATE
    // withdrawn or gone: marco lets a window go at times when another
    // program rewrites its decorations), so nothing keeps it on top:
    // withdrawn and mapped again, it is managed anew. Only after a while (a
    // window manager maps a window a moment before it marks it), and a few
    // times in a row at most.
    const std::vector<std::uint32_t> wmState =
        cardinals(c, xid_, atoms(c).wmState, atoms(c).wmState);
    const bool managed = !wmState.empty() && wmState.front() != 0;
    if (managed || !supports(c, atoms(c).state)) {
        letGo_.invalidate();
        remanages_ = 0;
        return false;
    }
    if (!letGo_.isValid()) letGo_.start();
    if (letGo_.elapsed() < 300 || remanages_ >= 3) return true;
    ++remanages_;
    letGo_.invalidate();
    xcb_unmap_window(c, xid_);
    xcb_map_window(c, xid_);
    return true;
}

bool OnScreenGuard::checkX11Properties() {
    xcb_connection_t* c = x11Connection();
    if (!c || !xid_) return false;
    const Atoms& a = atoms(c);
    bool corrected = false;
    if (window_->windowFlags().testFlag(Qt::FramelessWindowHint))
        corrected |= keepProperty(c, xid_, a.motif, a.motif, 32, bytesOf(motifHints, 5));
    // The name task bars and window lists show.
    const QByteArray name = window_->windowTitle().toUtf8();
    corrected |= keepProperty(c, xid_, a.netName, a.utf8, 8, name);
    corrected |= keepProperty(c, xid_, XCB_ATOM_WM_NAME, a.utf8, 8, name);
    // The fixed size, as the window manager reads it: minimum = maximum.
    const QSize fixed = window_->minimumSize();
    if (fixed == window_->maximumSize() && !fixed.isEmpty()) {
        std::vector<std::uint32_t> hints =
            cardinals(c, xid_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
        hints.resize(std::max<std::size_t>(hints.size(), 18), 0);
        constexpr std::uint32_t minSize = 16, maxSize = 32;
        const auto w = static_cast<std::uint32_t>(fixed.width());
        const auto h = static_cast<std::uint32_t>(fixed.height());
        if ((hints[0] & (minSize | maxSize)) != (minSize | maxSize) || hints[5] != w ||
            hints[6] != h || hints[7] != w || hints[8] != h) {
            hints[0] |= minSize | maxSize;
            hints[5] = hints[7] = w;
            hints[6] = hints[8] = h;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, xid_, XCB_ATOM_WM_NORMAL_HINTS,
                                XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints.data());
            corrected = true;
        }
    }
    // The window type, as the window was first shown.
    const QByteArray type = rawProperty(c, xid_, a.windowType);
    if (windowType_.isEmpty()) {
        windowType_ = type;
    } else if (type != windowType_) {
        corrected |= keepProperty(c, xid_, a.windowType, XCB_ATOM_ATOM, 32, windowType_);
    }
    return corrected;
}

std::uint32_t OnScreenGuard::frame() {
    // Kept until the window is reparented or shown anew.
    xcb_connection_t* c = x11Connection();
    if (!c || !xid_) return 0;
    if (!frame_) frame_ = topLevelOf(c, xid_);
    return frame_;
}

bool OnScreenGuard::checkStacking() {
    xcb_connection_t* c = x11Connection();
    if (!c || !xid_ || window_->isHidden()) return false;
    const std::uint32_t own = frame();
    if (!own) return false;
    // The program's windows of a higher rank may lie above this one: the
    // lowest of them is the one to go beneath.
    std::vector<std::uint32_t> higher;
    std::vector<const OnScreenGuard*> over;
    for (OnScreenGuard* guard : guards()) {
        if (guard == this || !guard->xid_ || guard->window_->isHidden()) continue;
        const std::uint32_t top = guard->frame();
        if (!top || guard->rank_ < rank_) continue;
        higher.push_back(top);
        over.push_back(guard);
    }
    std::stable_sort(over.begin(), over.end(), [](const OnScreenGuard* a, const OnScreenGuard* b) {
        return a->rank_ < b->rank_;
    });
    const std::uint32_t beneath = over.empty() ? 0 : over.front()->xid_;
    const std::uint32_t root = rootOf(c);
    const Atoms& a = atoms(c);
    xcb_query_tree_reply_t* tree = treeReply(c, root);
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    const xcb_window_t* self = std::find(children, children + count, own);
    std::vector<xcb_window_t> above(self == children + count ? children + count : self + 1,
                                    children + count);
    std::free(tree);
    if (self == children + count) {
        frame_ = 0; // reparented meanwhile: found anew next time
        return false;
    }
    // Only the windows above that can be seen and that overlap this one.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (const xcb_window_t w : above) {
        attributes.push_back(xcb_get_window_attributes(c, w));
        geometries.push_back(xcb_get_geometry(c, w));
    }
    const xcb_get_geometry_cookie_t ownCookie = xcb_get_geometry(c, own);
    QRect ownRect;
    if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, ownCookie, nullptr)) {
        ownRect = rectOf(g);
        ownRect_ = ownRect;
        std::free(g);
    }
    bool covered = false, pushedDown = false;
    for (std::size_t i = 0; i < above.size(); ++i) {
        xcb_get_window_attributes_reply_t* attr =
            xcb_get_window_attributes_reply(c, attributes[i], nullptr);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, geometries[i], nullptr);
        const bool seen = attr && g && attr->map_state == XCB_MAP_STATE_VIEWABLE &&
                          attr->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT &&
                          rectOf(g).intersects(ownRect);
        const bool unmanaged = attr && attr->override_redirect;
        std::free(attr);
        std::free(g);
        if (!seen) continue;
        const xcb_window_t w = above[i];
        if (std::find(higher.begin(), higher.end(), w) != higher.end()) continue;
        // Unmanaged and no window manager's frame (icewm's frames are
        // unmanaged windows too, with the client window inside).
        if (unmanaged && !ownTop(w) && !clientOf(c, w, a.wmState)) {
            // A pop-up of the program's own may lie above it.
            if (ownResource(c, w)) continue;
            // Outside the window manager's stacking, so nothing the window
            // manager is asked moves this window above it: the server puts
            // the other window at the bottom instead. Not just beneath this
            // one: a window manager restacks its windows each right above
            // the next of its own (metacity), which would put this one
            // beneath it again.
            putAway(c, w);
            pushedDown = true;
            continue;
        }
        covered = true;
        pushDown(c, w);
    }
    if (!covered) {
        restacks_ = 0;
        return pushedDown;
    }
    // Covered. A window that stays covered after many restacks in a row lies
    // where the window manager will not let us go (an unmanaged window it
    // keeps on top): from then on, twice a second at most.
    if (++restacks_ > 50) {
        if (lastRestack_.isValid() && lastRestack_.elapsed() < 500) return false;
    }
    lastRestack_.start();
    const bool restackable = supports(c, a.restack);
    if (beneath) {
        // Just beneath the program's window of the next higher rank.
        if (restackable) {
            ask(c, xid_, a.restack, fromPager, beneath, XCB_STACK_MODE_BELOW);
        } else {
            // A window manager without that request: raised, and then the
            // program's windows that belong above it, lowest rank first.
            const std::uint32_t mode = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, xid_, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
            for (const OnScreenGuard* guard : over)
                xcb_configure_window(c, guard->xid_, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        }
    } else {
        if (restackable) ask(c, xid_, a.restack, fromPager, 0, XCB_STACK_MODE_ABOVE);
        const std::uint32_t mode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, xid_, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        // Some window managers raise a window only when it is activated (the
        // topmost of the program's windows, which should have the keyboard).
        // An unmanaged window above is out of the window manager's
        // stacking: the frame itself is raised.
        // Activated while restacks alone have not done; an activation costs
        // some window managers a good deal more than a restack. Where the
        // window manager knows no restack request and has passed over a
        // raise (marco), every later one activates too.
        if (restacks_ > 2 && !restackable) raiseByActivation_ = true;
        if (restacks_ > 2 || raiseByActivation_) {
            if (supports(c, a.activeWindow))
                ask(c, xid_, a.activeWindow, fromPager, XCB_CURRENT_TIME);
            if (own != xid_) xcb_configure_window(c, own, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        }
    }
    return true;
}

void OnScreenGuard::pushDown(xcb_connection_t* c, std::uint32_t top) {
    // Another program's window that covers this one because it lies in a
    // layer as high or higher (on top, or full screen) would come back over
    // it at each of its activations: its layer is taken, as a pager asks,
    // and it is put beneath this window, so that it rises only among the
    // normal windows from then on.
    const Atoms& a = atoms(c);
    const std::uint32_t client = clientOf(c, top, a.wmState);
    if (!client || ownResource(c, client)) return;
    const std::vector<std::uint32_t> states = cardinals(c, client, a.state, XCB_ATOM_ATOM);
    bool layered = false;
    for (const xcb_atom_t s : {a.above, a.fullscreen})
        if (std::find(states.begin(), states.end(), s) != states.end() && supports(c, s)) {
            ask(c, client, a.state, stateRemove, s, 0, fromPager);
            layered = true;
        }
    // icewm keeps its own layers (the older GNOME hints) apart from the
    // state: back to the normal one.
    constexpr std::uint32_t normalLayer = 4;
    const std::vector<std::uint32_t> layer = cardinals(c, client, a.winLayer, XCB_ATOM_CARDINAL);
    if (!layer.empty() && layer.front() > normalLayer) {
        ask(c, client, a.winLayer, normalLayer, XCB_CURRENT_TIME);
        layered = true;
    }
    if (!layered) return;
    std::vector<std::uint32_t>& aside = pushedAside();
    if (std::find(aside.begin(), aside.end(), client) == aside.end()) {
        if (aside.size() >= 16) aside.erase(aside.begin());
        aside.push_back(client);
    }
    if (supports(c, a.restack)) {
        ask(c, client, a.restack, fromPager, xid_, XCB_STACK_MODE_BELOW);
    } else {
        const std::uint32_t mode = XCB_STACK_MODE_BELOW;
        restackOther(c, client, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }
}

void OnScreenGuard::keepKeyboard(xcb_connection_t* c) {
    // A window put beneath ours that is activated now has the keyboard while
    // it cannot be seen: the program's window that should have it (the
    // highest of its shown windows that takes input) is activated again.
    // Nothing to ask while no window was put beneath (as at start-up).
    if (pushedAside().empty()) return;
    const OnScreenGuard* owner = nullptr;
    for (const OnScreenGuard* guard : guards())
        if (guard->xid_ && !guard->window_->isHidden() && guard->window_->isEnabled() &&
            (!owner || guard->rank_ > owner->rank_))
            owner = guard;
    if (owner != this) return;
    const Atoms& a = atoms(c);
    const std::vector<std::uint32_t> active =
        cardinals(c, rootOf(c), a.activeWindow, XCB_ATOM_WINDOW);
    const std::vector<std::uint32_t>& aside = pushedAside();
    if (active.empty() || std::find(aside.begin(), aside.end(), active.front()) == aside.end())
        return;
    ask(c, xid_, a.activeWindow, fromPager, XCB_CURRENT_TIME);
    xcb_flush(c);
}

void OnScreenGuard::clicked(xcb_connection_t* c, std::uint32_t time) {
    // A click in the window gives it the keyboard, whatever the window
    // manager believes: xfwm4, after a window it had just focused is
    // destroyed, may take ours for focused already and leave the keyboard
    // with its own window.
    // Qt's own view of the keyboard: no question to the server at a click.
    if (!window_->isEnabled() || window_->isActiveWindow()) return;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xid_, time);
    xcb_flush(c);
}

void OnScreenGuard::recreate() {
    // Our X window is gone while the program runs: a new one in its place,
    // shown as the old one was, with the window's state untouched.
    recreating_ = true;
    destroyedXid_ = xid_;
    xid_ = 0;
    const QRect place = window_->geometry();
    // Qt still holds the dead X window: hidden and let go, the widget gets a
    // new one when shown again.
    window_->hide();
    if (QWindow* handle = window_->windowHandle()) handle->destroy();
    window_->setGeometry(place);
    window_->show();
    recreating_ = false;
}

bool OnScreenGuard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // What was still asked about a window destroyed from outside fails: no
    // fault of the program's, and nothing for Qt to report.
    if (event->response_type == 0 && destroyedXid_ &&
        reinterpret_cast<const xcb_generic_error_t*>(event)->resource_id == destroyedXid_)
        return true;
    if (!xid_) return false;
    xcb_connection_t* c = x11Connection();
    if (!c) return false;
    const std::uint8_t type = event->response_type & 0x7F;
    const std::uint32_t root = rootOf(c);
    bool look = false;
    switch (type) {
    case XCB_BUTTON_PRESS: {
        const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (press->event == xid_) clicked(c, press->time);
        return false;
    }
    case XCB_GE_GENERIC:
        if (const std::optional<std::uint32_t> time = inputButtonPress(c, event, xid_))
            clicked(c, *time);
        return false;
    case XCB_CLIENT_MESSAGE:
        // Not for Qt, which would only complain of them.
        return requestToWindowManager(c,
                                      reinterpret_cast<const xcb_client_message_event_t*>(event));
    case XCB_PROPERTY_NOTIFY: {
        const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        const Atoms& a = atoms(c);
        // Another window manager, or the same one saying more.
        if (notice->window == root &&
            (notice->atom == a.supported || notice->atom == a.supportingCheck))
            forgetFeatures(c);
        if (notice->window == root && notice->atom == a.activeWindow) keepKeyboard(c);
        look = notice->window == xid_ ||
               (notice->window == root &&
                (notice->atom == a.showingDesktop || notice->atom == a.stackingList ||
                 notice->atom == a.workArea));
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* notice = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        // Qt itself replaces the X window of a hidden window at times; gone
        // from outside is the one that Qt still holds.
        if (notice->window == xid_ && heldByQt(window_, xid_)) {
            QTimer::singleShot(0, this, [this, gone = xid_] {
                if (xid_ == gone && heldByQt(window_, gone) && !window_->isHidden()) recreate();
            });
            return false;
        }
        look = notice->event == root;
        break;
    }
    case XCB_UNMAP_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
        // The event and window fields lie at the same place in all of them.
        look = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == xid_ ||
               reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->event == root;
        break;
    default:
        break;
    }
    if (type == XCB_CONFIGURE_NOTIFY) {
        // Another program's unmanaged window restacked or moved over this
        // one (raising itself in a loop): put away at once, before any
        // question to the server; the whole check follows.
        const auto* notice = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (notice->event == root && notice->override_redirect && !ownResource(c, notice->window) &&
            !ownTop(notice->window) &&
            QRect(notice->x, notice->y, notice->width + 2 * notice->border_width,
                  notice->height + 2 * notice->border_width)
                .intersects(ownRect_)) {
            putAway(c, notice->window);
            xcb_flush(c);
        }
    }
    if (type == XCB_REPARENT_NOTIFY || type == XCB_MAP_NOTIFY) frame_ = 0;
    if (!look) return false;
    // Another window restacked, mapped or moved: whether it covers this one
    // is looked at at once, before the next event, so that a cover lasts as
    // short as can be; the rest after the event.
    if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->event == root &&
        type != XCB_PROPERTY_NOTIFY && !inStackingCheck_) {
        inStackingCheck_ = true;
        if (checkStacking()) xcb_flush(c);
        inStackingCheck_ = false;
    }
    scheduleCheck();
    return false;
}

} // namespace vcl
