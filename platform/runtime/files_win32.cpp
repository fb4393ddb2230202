// SPDX-License-Identifier: GPL-3.0-or-later
// Files on Windows: UTF-8 names opened by their wide-character form, with
// the sharing mode doing what a lock does elsewhere.
#include "platform/runtime/files.h"

#include "platform/runtime/widenames_win32.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace vcl {

namespace {

// The errno value for what a failed Windows file call said, as the run-time
// error codes know them.
int errnoFromWindows(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
        return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EAGAIN;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

} // namespace

// Windows's own file systems compare names without regard to letter case.
std::string ResolveFileName(const std::string& name) {
    return name;
}

long ReadDescriptor(int fd, void* data, std::size_t size) {
    return ::_read(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

void CloseDescriptor(int fd) {
    ::_close(fd);
}

bool ReadFile::Seek(std::uint64_t offset) {
    return ::_lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) >= 0;
}

ReadFile OpenForReading(const std::string& path) {
    ReadFile file;
    const std::wstring wide = Wide(path);
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        file.err_ = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                        ? EISDIR
                        : errnoFromWindows(error);
        return file;
    }
    // A console, a pipe or a device of that name is not a bank.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        file.regular_ = false;
        ::CloseHandle(handle);
        return file;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        file.err_ = EMFILE;
        ::CloseHandle(handle);
        return file;
    }
    file.fd_ = fd;
    return file;
}

} // namespace vcl
