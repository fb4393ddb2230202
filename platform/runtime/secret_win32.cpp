// SPDX-License-Identifier: GPL-3.0-or-later
// The exit password setting on Windows: %ProgramData%\Viktoriks\exit-password,
// in a folder where SYSTEM and the Administrators have full control and the
// users may only read. The program takes the file only when it belongs to
// the Administrators or to SYSTEM and nobody else may change it.
#include "platform/runtime/secret.h"

#include "platform/runtime/errors.h"
#include "platform/runtime/secret_system.h"
#include "platform/runtime/secret_win32.h"
#include "platform/runtime/text.h"
#include "platform/runtime/widenames_win32.h"

#include <QString>

#include <cerrno>
#include <filesystem>
#include <memory>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

namespace vcl {

namespace {

std::string FolderOf(const std::string& path) {
    const std::string folder =
        QString::fromStdWString(std::filesystem::path(Wide(path)).parent_path().wstring())
            .toStdString();
    return folder.empty() ? std::string(".") : folder;
}

const std::string& AdminOnly() {
    static const std::string text = Ansi(": пароль выхода может сменить только администратор "
                                         "(запустите команду от имени администратора)");
    return text;
}

std::string WindowsReason(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return Ansi("нет прав доступа");
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        return Ansi("папка не существует");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return Ansi("на диске нет места");
    case ERROR_WRITE_PROTECT:
        return Ansi("диск доступен только для чтения");
    default:
        return Ansi("ошибка ввода-вывода, код ") + std::to_string(error);
    }
}

[[noreturn]] void FailWrite(const std::string& path, DWORD error) {
    if (error == ERROR_ACCESS_DENIED)
        throw Exception(Ansi("Нет прав на запись файла пароля выхода ") + Quoted(path) +
                        AdminOnly());
    throw Exception(Ansi("Не удалось записать файл пароля выхода ") + Quoted(path) + ": " +
                    WindowsReason(error));
}

struct LocalFreer {
    void operator()(void* p) const { ::LocalFree(p); }
};

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return sid && ::IsWellKnownSid(sid, type);
}

// SYSTEM and the Administrators group: those who may own and change the
// setting.
bool IsAdministration(PSID sid) {
    return IsWellKnown(sid, WinLocalSystemSid) || IsWellKnown(sid, WinBuiltinAdministratorsSid);
}

// An elevated administrator: the Administrators group counts in the
// process's token.
bool RunsAsAdministrator() {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    BOOL member = FALSE;
    return ::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) &&
           ::CheckTokenMembership(nullptr, sid, &member) && member;
}

std::string AccountName(PSID sid) {
    wchar_t name[256], domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use;
    if (::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        return ToAnsi(QString::fromWCharArray(name));
    wchar_t* text = nullptr;
    if (::ConvertSidToStringSidW(sid, &text)) {
        std::unique_ptr<wchar_t, LocalFreer> owned(text);
        return ToAnsi(QString::fromWCharArray(text));
    }
    return "?";
}

// The rights that let an account change what the file says.
constexpr ACCESS_MASK kChanging = FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER |
                                  DELETE | GENERIC_WRITE | GENERIC_ALL;

// The folder's rights when the program creates it: owned by the
// Administrators, inheritance off, SYSTEM and the Administrators full
// control, the users read. The file gets the same, whoever writes it.
constexpr const wchar_t* kFolderRights = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FR;;;BU)";
constexpr const wchar_t* kFileRights = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)";

// Security attributes from an SDDL string, for a CreateFileW or
// CreateDirectoryW.
class Rights {
public:
    explicit Rights(const wchar_t* sddl) {
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                   &descriptor_, nullptr))
            attributes_ = {sizeof attributes_, descriptor_, FALSE};
    }
    ~Rights() { ::LocalFree(descriptor_); }
    Rights(const Rights&) = delete;
    Rights& operator=(const Rights&) = delete;
    // Null when the string could not be converted.
    SECURITY_ATTRIBUTES* get() { return descriptor_ ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

} // namespace

// Windows says "path not found" (ENOTDIR here) both for a folder on the way
// that does not exist (no installer made it) and for one that is a file:
// the first is no file, as on Linux.
bool NoSettingFile(const std::string& path, int err) {
    if (err == ENOENT) return true;
    if (err != ENOTDIR) return false;
    std::filesystem::path folder = std::filesystem::path(Wide(path)).parent_path();
    for (;;) {
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!folder.has_relative_path()) return true;
        folder = folder.parent_path();
    }
}

std::string ExitPasswordFile() {
    wchar_t* folder = nullptr;
    std::string base = "C:\\ProgramData";
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder)))
        base = Utf8(folder);
    ::CoTaskMemFree(folder);
    return base + "\\Viktoriks\\exit-password";
}

std::string DescriptorDistrust(const void* descriptor) {
    auto* sd = const_cast<PSECURITY_DESCRIPTOR>(descriptor);
    PSID owner = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    PACL dacl = nullptr;
    if (!::GetSecurityDescriptorOwner(sd, &owner, &defaulted) ||
        !::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted))
        return Ansi("не удалось узнать его владельца и права");
    if (!IsAdministration(owner))
        return Ansi("его владелец ") + (owner ? AccountName(owner) : Ansi("неизвестен")) +
               Ansi(", а не администраторы или SYSTEM");
    if (!present || !dacl) return Ansi("изменять его может любой пользователь");
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if ((allowed->Mask & kChanging) && !IsAdministration(sid))
            return Ansi("изменять его может ") + AccountName(sid);
    }
    return std::string();
}

std::string SettingDistrust(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return Ansi("не удалось узнать его владельца и права");
    const std::unique_ptr<void, LocalFreer> held(descriptor);
    return DescriptorDistrust(descriptor);
}

void CheckCanWriteSetting(const std::string& path) {
    // Only what an administrator writes is taken; a member of the
    // Administrators without elevation has the group for denying only.
    if (!RunsAsAdministrator())
        throw Exception(Ansi("Пароль выхода может сменить только администратор: откройте "
                             "командную строку от имени администратора и повторите команду. "
                             "Файл ") +
                        Quoted(path) + Ansi(" не изменён"));
    if (std::filesystem::path(Wide(path)).filename().empty())
        throw Exception(Quoted(path) + Ansi(" — это не имя файла"));
    const std::string folder = FolderOf(path);
    const DWORD attributes = ::GetFileAttributesW(Wide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // The folder is created on writing: its parent must exist.
        const DWORD parent = ::GetFileAttributesW(Wide(FolderOf(folder)).c_str());
        if (parent == INVALID_FILE_ATTRIBUTES || !(parent & FILE_ATTRIBUTE_DIRECTORY))
            throw Exception(Ansi("Папка ") + Quoted(FolderOf(folder)) + Ansi(" не существует"));
        return;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw Exception(Quoted(folder) + Ansi(" — это не папка"));
    // Whether a file can be made there, by making one that goes with its
    // handle.
    const std::wstring probe = Wide(folder + "\\.viktoriks-probe");
    HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_ACCESS_DENIED)
            throw Exception(Ansi("Нет прав на запись в папку ") + Quoted(folder) + AdminOnly());
        return;
    }
    ::CloseHandle(handle);
}

void WriteSetting(const std::string& path, const std::string& hash) {
    EnsureSodium();
    CheckCanWriteSetting(path);

    const std::string folder = FolderOf(path);
    const std::wstring wideFolder = Wide(folder);
    if (::GetFileAttributesW(wideFolder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Rights rights(kFolderRights);
        if (!rights.get()) FailWrite(path, ::GetLastError());
        if (!::CreateDirectoryW(wideFolder.c_str(), rights.get()) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS)
            FailWrite(path, ::GetLastError());
    }

    // A new file beside the old one, written through to the disk, then put
    // in the old one's place in one step: a failure leaves the old file as
    // it was.
    const std::wstring target = Wide(path);
    const std::wstring fresh = target + L".new";
    Rights rights(kFileRights);
    if (!rights.get()) FailWrite(path, ::GetLastError());
    HANDLE handle = ::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, rights.get(), CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (handle == INVALID_HANDLE_VALUE) FailWrite(path, ::GetLastError());
    const std::string line = hash + "\n";
    DWORD written = 0;
    const bool ok =
        ::WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
        written == line.size() && ::FlushFileBuffers(handle);
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (!ok || !::MoveFileExW(fresh.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD failure = ok ? ::GetLastError() : error;
        ::DeleteFileW(fresh.c_str());
        FailWrite(path, failure);
    }
}

} // namespace vcl
