// SPDX-License-Identifier: GPL-3.0-or-later
// The program's texts are Windows-1251 byte strings, exactly as they are read
// from files and as they are written in the program. They become Unicode only
// where they are drawn or printed.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vcl {

using AnsiString = std::string; // Windows-1251 bytes

// Windows-1251 bytes to Unicode (for drawing and printing).
QString FromAnsi(std::string_view ansi);

// Unicode to Windows-1251 bytes; characters the code page lacks become '?'.
AnsiString ToAnsi(const QString& text);

// A UTF-8 literal of the program's own (as written in the sources) as
// Windows-1251 bytes: Ansi("Вопрос ").
AnsiString Ansi(std::string_view utf8);

} // namespace vcl
