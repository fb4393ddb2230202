// SPDX-License-Identifier: GPL-3.0-or-later
// What every system's guard does through Qt alone: the check after a notice,
// the normal state and the place inside the work area.
#include "platform/window/onscreen.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace vcl {

QPoint OnScreenGuard::Inside(const QRect& outer, const QRect& workArea) {
    // The right and bottom edges first, so that a window larger than the area
    // keeps its top left corner inside.
    int x = std::min(outer.left(), workArea.left() + workArea.width() - outer.width());
    int y = std::min(outer.top(), workArea.top() + workArea.height() - outer.height());
    x = std::max(x, workArea.left());
    y = std::max(y, workArea.top());
    return {x, y};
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

bool OnScreenGuard::backToNormal() {
    QWindow* handle = window_->windowHandle();
    if (!handle || !(handle->windowStates() &
                     (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return false;
    handle->setWindowStates(Qt::WindowNoState);
    window_->setWindowState(Qt::WindowNoState);
    return true;
}

void OnScreenGuard::backToNormalInside() {
    backToNormal();
    const QWindow* handle = window_->windowHandle();
    if (!handle) return;
    if (const QScreen* screen = handle->screen()) {
        const QRect outer = window_->frameGeometry();
        const QPoint inside = Inside(outer, screen->availableGeometry());
        if (inside != outer.topLeft()) window_->move(inside);
    }
}

} // namespace vcl
