// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a text fits a label of fixed size, found from one layout of the
// text as the label itself lays it out: its font, its width, word wrap, the
// lines on whole pixels one below the other.
#pragma once

#include "bankcheck.h"

#include <QFont>
#include <QSize>
#include <string>

namespace kit {

// A text fits when no line that shows anything reaches below the label's
// height and no line is wider than the label (a word too long for it). A
// text of more than 400 characters never fits: three lines of the
// question's 464 pixels hold fewer of the narrowest ones. When it does not
// fit, `shown` is the end of the whole words the label shows (up to four)
// and `lost` the start of what it does not.
Fit FitInLabel(const QFont& font, QSize size, const std::string& ansiText);

} // namespace kit
