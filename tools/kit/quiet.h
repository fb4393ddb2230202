// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's tools speak only for themselves: Qt's own remarks (no
// desktop session, an offscreen window that cannot be raised ...) are not
// the teacher's business and are dropped; a fatal one still ends the tool
// with its text.
#pragma once

namespace kit {

// Call first thing in main, before the application object is made.
void SilenceQt();

} // namespace kit
