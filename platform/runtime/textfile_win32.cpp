// SPDX-License-Identifier: GPL-3.0-or-later
// Text-file input on Windows.
#include "platform/runtime/textfile_system.h"

namespace vcl {

// The file was opened shared for reading only (OpenForReading): Windows
// itself refuses every writer while it is open.
void LockForReading(int) {}

void StoreText(std::string& text, const char* p, std::size_t n, bool*) {
    text.assign(p, n);
}

} // namespace vcl
