// SPDX-License-Identifier: GPL-3.0-or-later
// Result records on Windows: a temporary name, FlushFileBuffers, then
// MoveFileExW without MOVEFILE_REPLACE_EXISTING and with
// MOVEFILE_WRITE_THROUGH, so that a record never replaces another and the
// move is on the disk when it returns.
#include "platform/runtime/files.h"
#include "platform/runtime/records.h"
#include "platform/runtime/secret.h"
#include "platform/runtime/widenames_win32.h"

#include <algorithm>
#include <cerrno>
#include <random>

#include <windows.h>

#include <lm.h>
#include <shlobj.h>

namespace vcl {

namespace {

// Groups Windows error codes into the few reasons a user can act on, in the same words as the
// POSIX store. A file held open by another process (sharing violation) is reported as a missing
// write right.
std::string Reason(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
        return "папки нет";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return "нет права записи в папку";
    case ERROR_WRITE_PROTECT:
        return "папка только для чтения";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "нет места на диске";
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_BAD_NET_NAME:
    case ERROR_SEM_TIMEOUT:
        return "папка на сервере недоступна";
    default:
        // An unlisted code keeps its number in the text, so the cause can still be looked up.
        return "ошибка Windows " + std::to_string(error);
    }
}

// Owns one file handle and closes it on every return path. Copying is deleted because two owners
// would close the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so that value also stands
    // for "no handle" here.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE h) {
        close();
        h_ = h;
    }
    // Closes now; the close's own failure counts.
    bool close() {
        // An empty handle counts as closed successfully and makes no system call. That lets the
        // destructor run after an explicit close, and lets reset on an empty handle leave the last
        // error as it was.
        const bool ok = !valid() || ::CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

// On false the reason is in GetLastError, which the caller must read before making another system
// call. Empty bytes succeed without a write.
bool WriteAll(HANDLE file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count, so the rest is cut to at most 1 MiB before the cast. A
        // record of 2.5 MiB goes out in three calls if each one writes its whole chunk.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return false;
        // A successful call that wrote nothing would make this loop endless, and it leaves no
        // error code, so one is set for Reason.
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

// Makes each prefix of the path in turn, parents first, since CreateDirectoryW makes only the last
// part. For "C:\a\b" the prefixes are "C:" (skipped), "C:\a" and "C:\a\b".
bool MakeFolders(const std::string& folder) {
    for (std::size_t from = 0; from <= folder.size();) {
        const std::size_t slash = folder.find_first_of("/\\", from);
        const std::size_t end = slash == std::string::npos ? folder.size() : slash;
        const std::string path = folder.substr(0, end);
        // "C:" and the "\\server\share" parts of a path are no folders to make.
        const bool root = path.empty() || path.back() == ':' ||
                          path.find_first_not_of("/\\") == std::string::npos;
        if (!root && !::CreateDirectoryW(Wide(path).c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_ACCESS_DENIED)
            return false;
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    // A part that could not be made because it is there but closed to us is
    // told apart from a real failure by the folder itself.
    const DWORD attributes = ::GetFileAttributesW(Wide(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether the file path holds exactly bytes.
bool SameBytes(const std::string& path, const std::string& bytes) {
    ReadFile file = OpenForReading(path);
    std::string have;
    // A file that can't be opened or read counts as different, so Put moves on to the next number
    // instead of taking the record as already stored.
    return file.IsOpen() && file.ReadAll(have, bytes.size()) == 0 && have == bytes;
}

// "name.json" with a number before the extension: "name-2.json".
std::string Numbered(const std::string& name, int k) {
    // The first try keeps the plain name. After that the number goes before the last dot:
    // "a.b.json" with 2 gives "a.b-2.json", and a name without a dot gets it at the end.
    if (k == 1) return name;
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    return stem + "-" + std::to_string(k) + ext;
}

class Win32RecordStore final : public RecordStore {
public:
    std::string Put(const std::string& folder, const std::string& name, const std::string& bytes,
                    bool makeFolder, std::string* stored) override {
        if (makeFolder && !MakeFolders(folder)) return Reason(::GetLastError());
        const DWORD attributes = ::GetFileAttributesW(Wide(folder).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return Reason(::GetLastError());
        // The attribute call succeeded, so there is no last error to read and the code is given
        // directly.
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Reason(ERROR_DIRECTORY);

        std::random_device random;
        std::string temp;
        Handle file;
        for (int attempt = 0; attempt < 20 && !file.valid(); ++attempt) {
            // The temporary file lies in the target folder itself, so the later move is a rename
            // within one volume. Its leading dot keeps it out of List.
            temp = folder + "\\." + name + "." + std::to_string(random() % 1000000) + ".tmp";
            // CREATE_NEW fails on an existing name, so another writer's temporary file is never
            // opened. Share mode 0 keeps other processes out until the handle is closed.
            file.reset(::CreateFileW(Wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
            // Only a name collision is worth another random number; any other error would come
            // back on each attempt.
            if (!file.valid() && ::GetLastError() != ERROR_FILE_EXISTS)
                return Reason(::GetLastError());
        }
        if (!file.valid()) return Reason(ERROR_FILE_EXISTS);
        bool ok = WriteAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
        // Saved at once, because the close and the delete below may overwrite the last error.
        DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
        // Closed before the move: Windows moves no file open without delete
        // sharing. The close's own failure counts.
        if (!file.close() && ok) {
            ok = false;
            error = ::GetLastError();
        }
        if (!ok) {
            ::DeleteFileW(Wide(temp).c_str());
            return Reason(error);
        }
        // Tries name, name-2, name-3 and so on up to name-1000. The move itself tests whether a
        // name is free, so no gap is left between check and use.
        for (int k = 1; k <= 1000; ++k) {
            const std::string candidate = Numbered(name, k);
            const std::string target = folder + "\\" + candidate;
            if (::MoveFileExW(Wide(temp).c_str(), Wide(target).c_str(), MOVEFILE_WRITE_THROUGH)) {
                if (stored) *stored = candidate;
                return {};
            }
            error = ::GetLastError();
            if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
                ::DeleteFileW(Wide(temp).c_str());
                return Reason(error);
            }
            // The same record may arrive twice, for instance when it was delivered but its local
            // copy was not removed. The existing file then counts as success and its name is
            // reported.
            if (SameBytes(target, bytes)) {
                ::DeleteFileW(Wide(temp).c_str());
                if (stored) *stored = candidate;
                return {};
            }
        }
        ::DeleteFileW(Wide(temp).c_str());
        return Reason(ERROR_FILE_EXISTS);
    }

    std::vector<std::string> List(const std::string& folder, const std::string& suffix) override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW entry{};
        const HANDLE find = ::FindFirstFileW(Wide(folder + "\\*").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            // In a do-while loop, continue jumps to the condition, so FindNextFileW still advances
            // past a folder.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::string name = Utf8(entry.cFileName);
            if (IsListed(name, suffix)) names.push_back(name);
        } while (::FindNextFileW(find, &entry));
        ::FindClose(find);
        // The order in which Windows returns entries depends on the file system, so the sorting
        // promised by the interface is done here.
        std::sort(names.begin(), names.end());
        return names;
    }

    bool Remove(const std::string& path) override { return ::DeleteFileW(Wide(path).c_str()); }
};

} // namespace

std::unique_ptr<RecordStore> SystemRecordStore() {
    return std::make_unique<Win32RecordStore>();
}

std::string UnsentRecordFolder() {
    // The shell allocates this buffer, and it has to be freed even when the call fails; freeing
    // null does nothing.
    wchar_t* folder = nullptr;
    std::string base;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)))
        base = Utf8(folder);
    ::CoTaskMemFree(folder);
    return base.empty() ? std::string() : base + "\\viktoriks\\unsent";
}

// Beside the exit password setting: %ProgramData%\Viktoriks\results-folder.
std::string ResultsFolderSettingFile() {
    const std::string password = ExitPasswordFile();
    // Keeps everything up to and including the last backslash. Without one, npos + 1 wraps to 0
    // and the bare file name is left.
    return password.substr(0, password.find_last_of('\\') + 1) + "results-folder";
}

Account CurrentAccount() {
    Account account;
    wchar_t login[UNLEN + 1] = {};
    DWORD size = UNLEN + 1;
    // On failure both fields stay empty; the POSIX version gives the numeric user id as the login
    // instead.
    if (!::GetUserNameW(login, &size)) return account;
    account.Login = Utf8(login);
    // The full name of a local account; a domain's accounts have theirs on
    // the domain controller, which is not asked.
    USER_INFO_10* info = nullptr;
    if (::NetUserGetInfo(nullptr, login, 10, reinterpret_cast<LPBYTE*>(&info)) == NERR_Success &&
        info && info->usri10_full_name)
        account.FullName = Utf8(info->usri10_full_name);
    // NetUserGetInfo allocates the buffer, so it is released only after the name has been copied
    // out.
    if (info) ::NetApiBufferFree(info);
    return account;
}

std::string HostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(name, &size)) return "unknown";
    // This is the NetBIOS name, which carries no domain suffix, so nothing is cut off at a dot as
    // on POSIX.
    return Utf8(name);
}

} // namespace vcl
