// SPDX-License-Identifier: GPL-3.0-or-later
// What the systems share of opening and reading files; the rest is in
// files_posix.cpp and files_win32.cpp.
#include "platform/runtime/files.h"

#include "platform/runtime/errors.h"

#include <cerrno>
#include <utility>

namespace vcl {

// The codes are those of the Windows file functions, which the messages of the
// run-time library are written for. An errno value without a counterpart is
// passed on as it is ("I/O error %d"), except EIO: its number 5 would read as
// "File access denied", so a failing device reads as the Windows data error, 23
// (no errno value passes through as 23: ENFILE is 23).
int IoCodeFromErrno(int err) {
    switch (err) {
    case ENOENT:
        return ioFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ioPathNotFound;
    case EMFILE:
    case ENFILE:
        return ioTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ioAccessDenied;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return ioSharingViolation;
    case ENOSPC:
        return ioDiskFull;
    case EIO:
        return 23;
    default:
        return err;
    }
}

ReadFile::~ReadFile() {
    if (fd_ >= 0) CloseDescriptor(fd_);
}

ReadFile::ReadFile(ReadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), err_(other.err_), regular_(other.regular_) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) CloseDescriptor(fd_);
        fd_ = std::exchange(other.fd_, -1);
        err_ = other.err_;
        regular_ = other.regular_;
    }
    return *this;
}

int ReadFile::Release() {
    return std::exchange(fd_, -1);
}

long ReadFile::Read(void* data, std::size_t size) {
    return ReadDescriptor(fd_, data, size);
}

int ReadFile::ReadAll(std::string& out, std::size_t limit) {
    char block[64 * 1024];
    while (out.size() <= limit) {
        const long got = Read(block, sizeof block);
        if (got < 0) return errno;
        if (got == 0) break;
        out.append(block, static_cast<std::size_t>(got));
    }
    return 0;
}

} // namespace vcl
