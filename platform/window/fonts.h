// SPDX-License-Identifier: GPL-3.0-or-later
// Where the layouts' faces come from on this system.
#pragma once

#include <QString>

namespace vcl {

// The face this system offers under a family name the layouts use: the
// family itself, or the outline face that took its place (on Windows,
// "MS Sans Serif" is a bitmap face in a few sizes, "Microsoft Sans Serif"
// its outline successor).
QString SystemFace(const QString& family);

// Before the application object: a platform that reads its fonts from one
// folder (Qt's offscreen platform on Windows, which the tools draw on) reads
// the system's fonts, not Qt's own folder, which a Qt without fonts lacks.
// A folder already chosen stays.
void UseSystemFonts();

} // namespace vcl
