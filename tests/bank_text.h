// SPDX-License-Identifier: GPL-3.0-or-later
// Bank texts for the tests: lines in Windows-1251 with CR LF line ends.
#pragma once

#include "platform/runtime/text.h"

#include <initializer_list>
#include <string>

// UTF-8 byte-order mark.
inline const std::string Bom = "\xEF\xBB\xBF";

// Lines joined with CR LF after each, converted from UTF-8 to Windows-1251.
inline std::string crlf(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* line : lines)
        s += vcl::Ansi(line) + "\r\n";
    return s;
}

// The two-question example of the bank format.
inline const std::string WorkedExample =
    crlf({"2", "Какого цвета снег?", "3", "Белого", "Чёрного", "Зелёного", "",
          "Сколько дней в неделе?", "2", "Семь", "Пять", ""});
