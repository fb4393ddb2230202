// SPDX-License-Identifier: GPL-3.0-or-later
// The exit password setting on POSIX systems: a file under /etc that only
// root may write.
#include "platform/runtime/secret.h"

#include "platform/runtime/errors.h"
#include "platform/runtime/secret_system.h"
#include "platform/runtime/text.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VIKTORIKS_SETTINGS_FILE
#error "VIKTORIKS_SETTINGS_FILE must name the system-wide exit password file"
#endif

namespace vcl {

namespace {

namespace fs = std::filesystem;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now, giving close's errno (0 when it succeeded).
    int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

const std::string& AdminOnly() {
    static const std::string text =
        Ansi(": пароль выхода может сменить только администратор (запустите команду через sudo)");
    return text;
}

[[noreturn]] void FailWrite(const std::string& path, int err) {
    if (err == EACCES || err == EPERM)
        throw Exception(Ansi("Нет прав на запись файла пароля выхода ") + Quoted(path) +
                        AdminOnly());
    throw Exception(Ansi("Не удалось записать файл пароля выхода ") + Quoted(path) + ": " +
                    ErrnoReason(err));
}

// Flushes a folder's entries to disk. File systems that cannot flush a folder
// answer EINVAL; there is nothing more to do for them.
void SyncFolder(const std::string& folder, const std::string& path) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) FailWrite(path, errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL) FailWrite(path, errno);
}

// Why a QSaveFile failed, as the program's texts say it.
std::string SaveFileReason(const QSaveFile& file) {
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return ErrnoReason(EACCES);
    case QFileDevice::ResourceError:
        return ErrnoReason(ENOSPC);
    default:
        return ErrnoReason(errno != 0 ? errno : EIO);
    }
}

} // namespace

bool NoSettingFile(const std::string& /*path*/, int err) {
    return err == ENOENT;
}

std::string ExitPasswordFile() {
    return VIKTORIKS_SETTINGS_FILE;
}

namespace {

// Only the administrator's setting counts: the file, its folder and the folders
// above it must belong to root, and nobody else may write the file or its
// folder (as sshd's StrictModes checks). A folder further up that others may
// write is allowed with the sticky bit (as /tmp), which keeps them from
// renaming or removing what belongs to root. Otherwise whoever may write
// there could have put a password of their own in place of the teacher's.

std::string OwnerName(uid_t uid) {
    const passwd* user = ::getpwuid(uid);
    return user ? std::string(user->pw_name) : std::to_string(uid);
}

std::string Mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// What is wrong with one place on the file's path (the file itself or a
// folder, which is named), as the end of "the file is not taken: ...": empty
// when only root may change it.
std::string PlaceFault(const char* what, const char* whatObject, const std::string& place,
                       const struct stat& st, bool mayBeSticky) {
    const std::string fix = S_ISDIR(st.st_mode) ? "755" : "644";
    const std::string shown = PathText(place);
    const std::string named = S_ISDIR(st.st_mode) ? " " + Quoted(place) : std::string();
    if (st.st_uid != 0)
        return Ansi(what) + named + Ansi(" принадлежит пользователю «") +
               ToAnsi(QString::fromLocal8Bit(OwnerName(st.st_uid))) +
               Ansi("», а не администратору (root). Исправьте: sudo chown root:root ") + shown +
               Ansi(" и sudo chmod ") + fix + " " + shown;
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (othersWrite && !(mayBeSticky && (st.st_mode & S_ISVTX)))
        return Ansi("изменить ") + Ansi(whatObject) + named +
               Ansi(" может не только администратор (права ") + Mode(st.st_mode) +
               Ansi("). Исправьте: sudo chmod ") + fix + " " + shown;
    return std::string();
}

// The folders from folder up to the root.
std::string FoldersFault(fs::path folder) {
    struct stat st {};
    for (bool first = true;; first = false) {
        if (::stat(folder.c_str(), &st) != 0)
            return Ansi("не удалось проверить папку ") + Quoted(folder.string()) + ": " +
                   ErrnoReason(errno);
        if (std::string fault = PlaceFault("папка", "папку", folder.string(), st, !first);
            !fault.empty())
            return fault;
        if (folder == folder.root_path() || !folder.has_parent_path()) return std::string();
        folder = folder.parent_path();
    }
}

} // namespace

std::string SettingDistrust(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ErrnoReason(errno);
    std::string fault = PlaceFault("файл", "файл", path, st, false);
    if (!fault.empty()) return fault;
    // The folder the name is in, and the folders of the file it leads to
    // through symbolic links.
    std::error_code error;
    const fs::path named = fs::absolute(path, error).lexically_normal();
    const fs::path real = fs::canonical(named, error);
    if (error) return ErrnoReason(error.value());
    fault = FoldersFault(named.parent_path());
    if (fault.empty() && real != named) fault = FoldersFault(real.parent_path());
    return fault;
}

void CheckCanWriteSetting(const std::string& path) {
    if (std::filesystem::path(path).filename().empty())
        throw Exception(Quoted(path) + Ansi(" — это не имя файла"));
    const std::string folder = FolderOf(path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT)
            throw Exception(Ansi("Не удалось открыть папку ") + Quoted(folder) + ": " +
                            ErrnoReason(errno));
        // The folder is created on writing: its parent must allow that.
        const std::string parent = FolderOf(folder);
        if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw Exception(Ansi("Папка ") + Quoted(parent) + Ansi(" не существует"));
        if (::access(parent.c_str(), W_OK | X_OK) != 0)
            throw Exception(Ansi("Нет прав на создание папки ") + Quoted(folder) + AdminOnly());
        return;
    }
    if (!S_ISDIR(st.st_mode)) throw Exception(Quoted(folder) + Ansi(" — это не папка"));
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw Exception(Ansi("Нет прав на запись в папку ") + Quoted(folder) + AdminOnly());
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        throw Exception(Ansi("Нет прав на запись файла пароля выхода ") + Quoted(path) +
                        AdminOnly());
}

void WriteSetting(const std::string& path, const std::string& hash) {
    EnsureSodium();
    CheckCanWriteSetting(path);

    const std::string folder = FolderOf(path);
    bool createdFolder = false;
    if (::mkdir(folder.c_str(), 0755) == 0) {
        createdFolder = true;
        if (::chmod(folder.c_str(), 0755) != 0) // whatever the umask took away
            FailWrite(path, errno);
    } else if (errno != EEXIST) {
        FailWrite(path, errno);
    }

    // QSaveFile writes a new file beside the old one and renames it over
    // the old one only when everything was written; a failure leaves the old
    // file as it was and removes the new one. It ignores a failed flush to
    // disk, so the flush is done here first, and the folder is flushed after
    // the rename, which QSaveFile does not do.
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    const auto fail = [&] {
        const std::string reason = SaveFileReason(file);
        file.cancelWriting();
        throw Exception(Ansi("Не удалось записать файл пароля выхода ") + Quoted(path) + ": " +
                        reason);
    };
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) fail();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadGroup | QFileDevice::ReadOther))
        fail();
    const std::string line = hash + "\n";
    if (file.write(line.data(), static_cast<qint64>(line.size())) != qint64(line.size()) ||
        !file.flush())
        fail();
    if (::fsync(file.handle()) != 0) FailWrite(path, errno);
    if (!file.commit()) fail();
    SyncFolder(folder, path);
    if (createdFolder) SyncFolder(FolderOf(folder), path);
}

} // namespace vcl
