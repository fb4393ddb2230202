// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzzer's bytes as a file that the program opens by name, so that they
// take the same way as a file on disk: a memory file reached through
// /proc/self/fd. One file serves every run of a process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

inline const std::string& MemoryFile(const std::uint8_t* data, std::size_t size) {
    static const int fd = [] {
        const int made = ::memfd_create("fuzz-input", MFD_CLOEXEC);
        if (made < 0) std::abort();
        return made;
    }();
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (::ftruncate(fd, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    return path;
}
