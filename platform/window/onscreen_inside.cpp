// SPDX-License-Identifier: GPL-3.0-or-later
// The place inside the work area, the same for every system's guard.
#include "platform/window/onscreen.h"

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

} // namespace vcl
