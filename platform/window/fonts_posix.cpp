// SPDX-License-Identifier: GPL-3.0-or-later
// Faces on Linux: fontconfig finds every installed font on every platform
// plugin, and the families keep their names.
#include "platform/window/fonts.h"

namespace vcl {

QString SystemFace(const QString& family) {
    return family;
}

void UseSystemFonts() {}

} // namespace vcl
