// File names of the program: fixed names relative to the current directory.
#pragma once

#include <string>

namespace vcl {

// The name to open for a fixed file name. The exact name is taken when such a
// file exists. Otherwise, on a file system with case-sensitive names, a single
// entry of the same folder whose name differs only in letter case (ASCII and
// Cyrillic) is taken; with none or several, the name is returned unchanged, so
// that opening it reports the file as not found.
std::string ResolveFileName(const std::string& name);

// Maps an errno value of a failed open or read onto the run-time error code.
int IoCodeFromErrno(int err);

} // namespace vcl
