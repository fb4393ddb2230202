// SPDX-License-Identifier: GPL-3.0-or-later
// Text-file input on POSIX systems: the readers' lock and the pages of long
// texts.
#include "platform/runtime/textfile_system.h"

#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vcl {

namespace {
constexpr std::size_t PageSize = TextPageSize;
}

// Holds the whole file against writers that honour locks for as long as fd
// stays open: a read lock of the open file (an OFD lock), taken without
// waiting. Only a process that may write the file can hold a lock that keeps
// it out (a write lock needs a descriptor open for writing), so a pupil who
// may only read the bank cannot use a lock of their own against the quiz;
// and whoever holds such a lock, or a file system without locks, only leaves
// the file read unprotected: the quiz goes on. (flock locks are not taken:
// anyone who may read a file can take one that shuts out every other.) The
// locks are advisory: a program that takes none can still write the file.
void LockForReading(int fd) {
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_OFD_SETLK, &range);
}

namespace {

// Texts from this length on have their pages made present before the copy.
constexpr std::size_t PrefaultLength = std::size_t{16} * 1024;

#ifdef MADV_POPULATE_WRITE
// True when the page at `at` is in memory. Memory that the allocator takes
// again after a free usually is, while fresh memory comes at the end of the
// pages an allocation takes: the last page of a text tells the two apart.
bool pagePresent(char* at) {
    unsigned char present = 0;
    return ::mincore(at, PageSize, &present) == 0 && (present & 1) != 0;
}
#endif

} // namespace

// The text becomes the n bytes at p, copied once: into the memory it holds
// when they fit there, else into memory of exactly that size. The pages of a
// long text in new memory are made present with one
// call first: the copy would otherwise fault them in one by one, which costs
// more than the copy itself when a bank of long texts is read. Pages already
// present are left alone, as going over them again costs more than the look.
// Once a text found fresh memory, *fresh is set and the later texts of the
// reading are taken to find fresh memory too, without the look.
void StoreText(std::string& text, const char* p, std::size_t n, bool* fresh) {
    // Memory the text holds already was written before: its pages are present.
    const bool held = n <= text.capacity();
    text.reserve(n);
#ifdef MADV_POPULATE_WRITE
    if (!held && n >= PrefaultLength) {
        // The whole pages of the text; the contents stay as they are. Where
        // the call fails (an older system), the copy faults the pages in.
        char* const data = text.data();
        const std::size_t skip =
            (PageSize - reinterpret_cast<std::uintptr_t>(data) % PageSize) % PageSize;
        const std::size_t size = (n - skip) / PageSize * PageSize;
        if (size && (*fresh || !pagePresent(data + skip + size - PageSize))) {
            *fresh = true;
            ::madvise(data + skip, size, MADV_POPULATE_WRITE);
        }
    }
#else
    (void)fresh;
    (void)held;
#endif
    text.assign(p, n);
}

} // namespace vcl
