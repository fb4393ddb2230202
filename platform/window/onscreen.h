// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a form on the screen: whatever the window system or another program
// does to the window, it comes straight back. Iconified (by a key, a request
// of another program, "show desktop"), shaded, maximised or made full
// screen: back to its normal state. Moved so that part of it leaves the
// screen's work area: moved back inside the nearest edge. Sent to one
// desktop: back on all desktops. Losing always-on-top while the form has
// that setting: it is given back.
//
// Coming back neither activates the window nor changes its form style; it is
// no new showing.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>
#include <cstdint>

class QWidget;

namespace vcl {

class OnScreenGuard : public QObject, public QAbstractNativeEventFilter {
public:
    explicit OnScreenGuard(QWidget* window);
    ~OnScreenGuard() override;
    OnScreenGuard(const OnScreenGuard&) = delete;
    OnScreenGuard& operator=(const OnScreenGuard&) = delete;

    // Where a window of the given outer place and size must go to lie inside
    // the work area (unchanged when it already does).
    static QPoint Inside(const QRect& outer, const QRect& workArea);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void scheduleCheck();
    void check();
    // Back from minimised, maximised or full screen, and inside the work area
    // of its screen, through Qt.
    void backToNormalInside();
    void mapped();
    void checkX11State();

    QWidget* window_;
    bool checkQueued_ = false;
    int followUps_ = 0;     // looks again after corrections, in a row
    std::uint32_t xid_ = 0; // the window's X11 id while shown on X11
};

} // namespace vcl
