// SPDX-License-Identifier: GPL-3.0-or-later
// The usual slips in a typed question bank, told the same way by the checker
// (on a bank the program refuses) and by viktoriks-make (on its text input).
#pragma once

#include <QString>

namespace kit {

// No empty line before the line `line`, where question `next` begins after
// the answers of question `previous`. nextText: that line, for the reader to
// find it.
QString MissingBlankLineHint(long line, int previous, const QString& nextText);

// Question `question` states `stated` answers on line `countLine`, and
// `found` lines of answers follow (more or fewer). extraLine: the first line
// taken beyond the stated answers (more) or the empty line read as an answer
// (fewer; 0 when none was); extraText: what stands there.
QString AnswerCountHint(int question, long stated, long found, long countLine, long extraLine,
                        const QString& extraText);

} // namespace kit
