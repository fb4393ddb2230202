// SPDX-License-Identifier: GPL-3.0-or-later
// What the exit password setting's parts for each system share
// (secret.cpp) and what each of them gives (secret_posix.cpp,
// secret_win32.cpp).
#pragma once

#include <string>

namespace vcl {

// Starts libsodium once; raises Exception when it cannot start.
void EnsureSodium();
// A file name as the program's texts show it: quoted, in Windows-1251.
std::string Quoted(const std::string& path);
// The same, unquoted.
std::string PathText(const std::string& path);
// An errno value as the program's texts say it (Windows-1251).
std::string ErrnoReason(int err);
// Whether a read of the settings file at path that failed with err found
// no file there: then there is no setting, and no fault to report.
bool NoSettingFile(const std::string& path, int err);

} // namespace vcl
