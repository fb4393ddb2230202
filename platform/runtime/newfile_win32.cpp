// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/newfile.h"

#include "platform/runtime/widenames_win32.h"

#include <QUuid>

#include <cerrno>

#include <windows.h>

namespace vcl {

namespace {

// Both "not found" codes become ENOENT, which KeepSecondName promises for a missing source. A code
// not listed reads as EIO.
int errnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

} // namespace

int WriteTemporaryFile(const std::string& folder, const std::string& bytes, std::string* path) {
    // Twelve hexadecimal digits of a fresh UUID make the name. CREATE_NEW fails rather than
    // overwrite a file that has it already, and the sharing mode 0 keeps other programs out until
    // the handle is closed.
    const std::string tmp = folder + "/.viktoriks-make-" +
                            QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
    HANDLE file = ::CreateFileW(Wide(tmp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return errnoOf(::GetLastError());
    DWORD written = 0;
    // The flush runs only after a complete write, so a short write counts as a failure too.
    const bool ok =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && ::FlushFileBuffers(file);
    // The code is taken before CloseHandle and DeleteFileW, which may replace it.
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (!ok) {
        ::DeleteFileW(Wide(tmp).c_str());
        return errnoOf(error);
    }
    *path = tmp;
    return 0;
}

int PlaceFile(const std::string& from, const std::string& to, bool replace) {
    // Without the replace flag the move fails on an existing target, and errnoOf turns that into
    // EEXIST. Copying between volumes is not allowed either, so the move stays a single rename.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), flags)) return 0;
    const int err = errnoOf(::GetLastError());
    ::DeleteFileW(Wide(from).c_str());
    return err;
}

void RemoveFile(const std::string& path) {
    ::DeleteFileW(Wide(path).c_str());
}

int KeepSecondName(const std::string& from, const std::string& to) {
    const std::wstring source = Wide(from);
    const std::wstring name = Wide(to);
    // The source is checked before the old second name is deleted, so a missing source leaves that
    // name untouched.
    if (::GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES)
        return errnoOf(::GetLastError());
    // CreateHardLinkW fails when the name exists, so the old file is removed first. Only its
    // absence is accepted as a failure to delete.
    if (!::DeleteFileW(name.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
        return errnoOf(::GetLastError());
    if (::CreateHardLinkW(name.c_str(), source.c_str(), nullptr)) return 0;
    // No hard links on this file system (FAT, some shares): a copy.
    return ::CopyFileW(source.c_str(), name.c_str(), FALSE) ? 0 : errnoOf(::GetLastError());
}

} // namespace vcl
