// SPDX-License-Identifier: GPL-3.0-or-later
// Names and texts between our UTF-8 strings and the wide characters of the
// Windows calls.
#pragma once

#include <QString>

#include <string>

namespace vcl {

inline std::wstring Wide(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdWString();
}

inline std::string Utf8(const wchar_t* wide) {
    return QString::fromWCharArray(wide).toStdString();
}

} // namespace vcl
