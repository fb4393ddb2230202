// SPDX-License-Identifier: GPL-3.0-or-later
// What the text-file reader does differently on each system
// (textfile_posix.cpp, textfile_win32.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace vcl {

// The page size the reader lays its buffer out by.
inline constexpr std::size_t TextPageSize = 4096;

// Holds the open file against writers for as long as fd stays open, as far
// as the system lets a reader do that.
void LockForReading(int fd);

// The text becomes the n bytes at p, copied once: into the memory it holds
// when they fit there, else into new memory of exactly that size; *fresh
// carries what the copies of one reading found out about the new memory they
// go to.
void StoreText(std::string& text, const char* p, std::size_t n, bool* fresh);

} // namespace vcl
