// SPDX-License-Identifier: GPL-3.0-or-later
// A JSON writer that streams: values go out as they are made, so a large
// report is never held whole.
#pragma once

#include <QString>
#include <cstdio>
#include <string>
#include <string_view>

namespace kit {

// A JSON string literal (with the quotes) in UTF-8.
std::string JsonString(const QString& text);
std::string JsonString(std::string_view utf8);

// Windows-1251 bytes as UTF-8, by the program's own code page table, in one
// pass.
std::string AnsiToUtf8(std::string_view ansi);

// A JSON string literal of Windows-1251 bytes, converted and escaped in the
// same pass.
std::string JsonAnsi(std::string_view ansi);

// Writes Windows-1251 bytes as UTF-8 (as a JSON string literal when json),
// converted in one pass into a buffer and written with one call (a text of
// more than a megabyte in a few).
void PrintAnsi(std::FILE* to, std::string_view ansi, bool json);

} // namespace kit
