// SPDX-License-Identifier: GPL-3.0-or-later
// The exit password setting on POSIX systems: a file under /etc that only
// root may write.
#include "platform/secret.h"

#include "platform/errors.h"
#include "platform/secret_system.h"
#include "platform/text.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VIKTORIKS_SETTINGS_FILE
#error "VIKTORIKS_SETTINGS_FILE must name the system-wide exit password file"
#endif

namespace vcl {

namespace {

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

std::string ExitPasswordFile() {
    return VIKTORIKS_SETTINGS_FILE;
}

std::string SettingDistrust(const std::string&) {
    return std::string();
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
