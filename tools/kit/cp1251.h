// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode text to the bank's Windows-1251 bytes, saying which characters the
// code page lacks, and the usual stand-ins for the common ones.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace kit {

struct Unmapped {
    int column = 0; // 1-based, in characters of the text
    char32_t character = 0;
};

// Converts text to Windows-1251 with the program's own code page table.
// Characters the code page lacks are left out of the result and listed.
std::string ToCp1251(const QString& text, std::vector<Unmapped>* missing);

struct Replacement {
    char32_t from;
    const char* to; // UTF-8
};
// The stand-ins --replace uses for characters the code page lacks: − → -,
// × → x, ² → ^2, π → пи, ...
const std::vector<Replacement>& CommonReplacements();

// Applies the stand-ins; each change is appended to *changes as "× → x".
QString ReplaceCommon(const QString& text, QStringList* changes);

// "U+00D7 «×»" for a report.
QString DescribeCharacter(char32_t c);

} // namespace kit
