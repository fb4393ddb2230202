// SPDX-License-Identifier: GPL-3.0-or-later
// A file written whole under a temporary name beside its place and then put
// in that place in one step, so that nobody ever sees half of it.
#pragma once

#include <string>

namespace vcl {

// Writes bytes as a new file of the folder (mode 0644 on POSIX systems),
// flushed to the disk, and gives its name in *path. Returns 0 or the errno
// of what failed; a failed file is removed.
int WriteTemporaryFile(const std::string& folder, const std::string& bytes, std::string* path);

// Puts the file from in the place of to: over an existing file when replace
// is set, otherwise only where no file is (EEXIST). from is gone afterwards
// either way. Returns 0 or the errno of what failed.
int PlaceFile(const std::string& from, const std::string& to, bool replace);

void RemoveFile(const std::string& path);

// Gives the file from the second name to, over any file of that name, and
// leaves from as it is: a hard link where the file system has them, a copy
// otherwise. Returns 0, ENOENT when there is no file from, or the errno of
// what failed.
int KeepSecondName(const std::string& from, const std::string& to);

} // namespace vcl
