// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a window of the program on the screen and in front: whatever the
// window system or another program does to the window, it comes straight
// back. Iconified (by a key, a request of another program, "show desktop"),
// shaded, maximised, made full screen or put below the others: back to its
// normal state. Moved so that part of it leaves the screen's work area (by a
// drag, the window manager's keyboard move, another program, a smaller
// screen): moved back inside. Resized from outside: back to its fixed size.
// Sent to one desktop: back on all desktops. Losing always-on-top while it
// should have it: it is given back. Covered by another program's window,
// however that got there: restacked above it; a window that got there by
// being on top or full screen loses that state and goes beneath it, and an
// unmanaged (override-redirect) window is put beneath it. Its own properties (name,
// size hints, decorations, window type) rewritten by another program:
// written back. Its X window destroyed from outside: made and shown anew.
//
// The program's own windows rank among themselves: error boxes above the
// forms that stay on top, those above the others. A window is never
// restacked above one of the program's windows of a higher rank.
//
// Coming back neither activates the window nor changes its form style; it is
// no new showing.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;
struct xcb_connection_t;

namespace vcl {

class OnScreenGuard : public QObject, public QAbstractNativeEventFilter {
public:
    // The ranks of the program's windows.
    enum Rank { NormalForm = 0, OnTopForm = 1, ErrorBox = 2 };
    OnScreenGuard(QWidget* window, Rank rank);
    ~OnScreenGuard() override;
    OnScreenGuard(const OnScreenGuard&) = delete;
    OnScreenGuard& operator=(const OnScreenGuard&) = delete;

    void SetRank(Rank rank);
    // Whether the X window is this window or the frame that holds it.
    bool HeldBy(std::uint32_t top) const;

    // Where a window of the given outer place and size must go to lie inside
    // the work area (unchanged when it already does).
    static QPoint Inside(const QRect& outer, const QRect& workArea);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void scheduleCheck();
    void check();
    // Back from minimised, maximised or full screen (true when it was), and
    // inside the work area of its screen too, through Qt.
    bool backToNormal();
    void backToNormalInside();
    void mapped();
    void followScreen();
    bool checkPlace();
    bool checkX11State();
    bool checkX11Properties();
    bool letGo(xcb_connection_t* c);
    bool checkStacking();
    void pushDown(xcb_connection_t* c, std::uint32_t top);
    void keepKeyboard(xcb_connection_t* c);
    void clicked(xcb_connection_t* c, std::uint32_t time);
    void recreate();
    std::uint32_t frame();

    QWidget* window_;
    Rank rank_;
    bool checkQueued_ = false;
    int followUps_ = 0; // looks again after corrections, in a row
    int restacks_ = 0;  // restacks in a row that left the window covered
    QElapsedTimer lastRestack_;
    std::uint32_t xid_ = 0; // the window's X11 id while shown on X11
    QByteArray windowType_; // _NET_WM_WINDOW_TYPE as the window was shown
    bool recreating_ = false;
    QElapsedTimer letGo_;            // since when the window manager has let the window go
    int remanages_ = 0;              // times it was managed anew in a row
    std::uint32_t destroyedXid_ = 0; // the last X window destroyed from outside
    bool inStackingCheck_ = false;
    bool raiseByActivation_ = false;   // raising alone has not done before
    std::optional<QPoint> askedPlace_; // the last place asked of the window manager
    QPoint placeOffset_;               // how far off it puts the window
    std::uint32_t frame_ = 0;          // the top-level window that holds it
    QRect ownRect_;                    // where that was last seen on the screen
};

} // namespace vcl
