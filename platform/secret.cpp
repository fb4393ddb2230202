/*
 * Keeps the exit password as an Argon2id hash, one line in a settings file. Loading reads a
 * bounded number of bytes, accepts them only as a single hash and otherwise falls back to the
 * built-in one, with a message unless the file is absent; a typed password is then verified
 * against the hash that was kept. Saving writes the hash line to a temporary file beside the
 * target, flushes it and renames it over the old file. Public functions that call libsodium
 * initialise it first, and a failed write ends in an exception with a Windows-1251 text.
 */
#include "platform/secret.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

#include <QByteArray>
#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VIKTORIKS_SETTINGS_FILE
#error "VIKTORIKS_SETTINGS_FILE must name the system-wide exit password file"
#endif

namespace vcl {

namespace {

// Argon2id hash string of the shipped password.
constexpr const char* kDefaultHash = "$argon2id$v=19$m=65536,t=2,p=1$kbK+8WbQhM0N96b3CiOl/A$"
                                     "Vv6E0jIhKJpf+ParJXD481WhSETAbWDNn34hpBLhzgE";

// A settings file holds one hash string of about a hundred bytes; anything
// much larger is not one.
constexpr std::size_t kMaxFileSize = 1024;

void EnsureSodium() {
    // sodium_init gives 0 the first time and 1 when already initialised, so both count as success.
    // The static keeps the outcome: after a failure each later call throws again without retrying.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Exception(Ansi("Не удалось запустить библиотеку libsodium, без неё пароль выхода "
                             "проверить нельзя"));
}

// Returned by reference so that SetExitPasswordFile can replace the value in place.
std::string& SettingsPath() {
    static std::string path = VIKTORIKS_SETTINGS_FILE;
    return path;
}

// A file name as the program's texts show it: quoted, in Windows-1251.
std::string Quoted(const std::string& path) {
    return Ansi("«") + ToAnsi(QFile::decodeName(QByteArray::fromStdString(path))) + Ansi("»");
}

std::string ErrnoReason(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
        return Ansi("нет прав доступа");
    case EISDIR:
        return Ansi("это папка, а не файл");
    case ENOTDIR:
        return Ansi("часть пути не является папкой");
    // On writing, the file itself is created, so a missing name means its folder; Load handles
    // ENOENT before it asks for a reason.
    case ENOENT:
        return Ansi("папка не существует");
    case ELOOP:
        return Ansi("слишком много символических ссылок");
    case ENOSPC:
    case EDQUOT:
        return Ansi("на диске нет места");
    case EROFS:
        return Ansi("диск доступен только для чтения");
    default:
        return Ansi("ошибка ввода-вывода, код ") + std::to_string(err);
    }
}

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
        // Cleared even when close failed, so that the destructor cannot close a number the system
        // may have given to another file.
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// The file's bytes, or the errno of what failed. Reads at most limit + 1
// bytes so that an oversized file is recognised without reading it all.
struct ReadResult {
    std::string bytes;
    int err = 0;
    // Load looks at err first, so this decides only when no error was reported.
    bool regular = true;
};

ReadResult ReadSmallFile(const std::string& path, std::size_t limit) {
    ReadResult result;
    ReadFile file = OpenForReading(path);
    result.regular = file.IsRegular();
    result.err = file.Error();
    if (file.IsOpen()) result.err = file.ReadAll(result.bytes, limit);
    return result;
}

bool IsArgon2idHash(const std::string& text) {
    // c_str() ends at the first zero byte, so a valid hash followed by a zero and more bytes would
    // otherwise pass. A hash with other cost settings, such as t=3, gives 1 below and is accepted.
    if (text.find('\0') != std::string::npos) return false;
    // -1 means the text does not decode as an Argon2id hash string.
    return crypto_pwhash_argon2id_str_needs_rehash(text.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                   crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name such as "a" has no parent part and lives in the current directory; "/x/a" gives
    // "/x".
    return folder.empty() ? std::string(".") : folder;
}

const std::string& AdminOnly() {
    static const std::string text =
        Ansi(": пароль выхода может сменить только администратор (запустите команду через sudo)");
    return text;
}

// err is passed by value, so the calls that build the message cannot change the errno being
// reported.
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

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    // write may take fewer bytes than asked: if 40 of 98 go out, the next round starts at the
    // remaining 58. An interrupted call is repeated with the same bytes.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            FailWrite(path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Creates a new, empty file beside path with a random name; returns its name.
std::string CreateTempBeside(const std::string& path, const std::string& folder, int& fdOut) {
    const std::string base = std::filesystem::path(path).filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        randombytes_buf(random, sizeof random);
        // 6 random bytes make 12 hex digits, plus the closing zero: 13 characters.
        char hex[2 * sizeof random + 1];
        sodium_bin2hex(hex, sizeof hex, random, sizeof random);
        // The same folder keeps the file on the target's file system, which rename requires.
        const std::string name = folder + "/." + base + "." + hex + ".new";
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            fdOut = fd;
            return name;
        }
        // Only a name already taken, which O_EXCL reports as EEXIST, is worth another random name.
        if (errno != EEXIST) FailWrite(path, errno);
    }
    FailWrite(path, EEXIST);
}

} // namespace

std::string ExitPasswordFile() {
    return SettingsPath();
}

void SetExitPasswordFile(std::string path) {
    SettingsPath() = std::move(path);
}

PasswordSetting PasswordSetting::Default() {
    return PasswordSetting(kDefaultHash, std::string());
}

// A missing file is the normal unset state and gives the default silently; the other faults found
// here give the default hash together with a message saying why.
PasswordSetting PasswordSetting::Load(const std::string& path) {
    EnsureSodium();
    const std::string tail = Ansi(". Действует пароль выхода по умолчанию");
    const ReadResult file = ReadSmallFile(path, kMaxFileSize);
    if (file.err == ENOENT) return Default();
    if (file.err != 0) {
        const std::string reason = (file.err == EACCES || file.err == EPERM)
                                       ? Ansi("нет прав на чтение")
                                       : ErrnoReason(file.err);
        return PasswordSetting(kDefaultHash, Ansi("Не удалось прочитать файл пароля выхода ") +
                                                 Quoted(path) + ": " + reason + tail);
    }

    std::string_view line = file.bytes;
    std::string fault;
    if (!file.regular) {
        fault = Ansi("это не обычный файл");
    } else if (line.size() > kMaxFileSize) {
        fault = Ansi("файл слишком велик для хеша пароля");
    } else if (line.empty()) {
        fault = Ansi("файл пуст");
    } else {
        // One final line end is allowed: "h\n" becomes "h", while "h\n\n" still holds a line end
        // and is refused.
        if (line.back() == '\n') line.remove_suffix(1);
        if (line.find('\n') != std::string_view::npos)
            fault = Ansi("в файле должна быть одна строка, а их больше");
        else if (!IsArgon2idHash(std::string(line)))
            fault = Ansi("строка в нём не является хешем пароля Argon2id");
    }
    if (!fault.empty())
        return PasswordSetting(kDefaultHash, Ansi("Файл пароля выхода ") + Quoted(path) +
                                                 Ansi(" повреждён: ") + fault + tail);
    return PasswordSetting(std::string(line), std::string());
}

bool PasswordSetting::Matches(const std::string& typed) const {
    EnsureSodium();
    // The salt and cost settings come from the hash string itself. Bytes are compared, so typed
    // must be in the encoding that was given to HashPassword.
    return crypto_pwhash_str_verify(hash_.c_str(), typed.data(), typed.size()) == 0;
}

std::string HashPassword(const std::string& password) {
    EnsureSodium();
    // The result is zero-terminated within this array. Its salt is random, so hashing one password
    // twice gives different strings.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(
            hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Exception(Ansi("Не хватило памяти, чтобы вычислить хеш пароля"));
    return hash;
}

// Finds the likely obstacles before anything is created, so that the message can name the folder
// or file at fault.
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
        // Just one missing level is accepted, because WriteSetting creates only the last folder.
        if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw Exception(Ansi("Папка ") + Quoted(parent) + Ansi(" не существует"));
        if (::access(parent.c_str(), W_OK | X_OK) != 0)
            throw Exception(Ansi("Нет прав на создание папки ") + Quoted(folder) + AdminOnly());
        return;
    }
    if (!S_ISDIR(st.st_mode)) throw Exception(Quoted(folder) + Ansi(" — это не папка"));
    // Adding or renaming an entry needs both write and search permission on the folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw Exception(Ansi("Нет прав на запись в папку ") + Quoted(folder) + AdminOnly());
    // rename would replace even a read-only file, as it needs rights on the folder alone; this
    // check makes the file's own permissions count.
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

    int rawFd = -1;
    const std::string temp = CreateTempBeside(path, folder, rawFd);
    Fd fd(rawFd);
    try {
        // The umask may have narrowed the mode given to open: 0644 under umask 077 becomes 0600,
        // which other users could not read.
        if (::fchmod(fd.get(), 0644) != 0) FailWrite(path, errno);
        WriteAll(fd.get(), hash + "\n", path);
        // The contents must reach the disk before the rename, or a crash could leave the final
        // name on an incomplete file.
        if (::fsync(fd.get()) != 0) FailWrite(path, errno);
        if (const int err = fd.Close()) FailWrite(path, err);
        // The swap is atomic: a reader opening path gets either the old file or the complete new
        // one.
        if (::rename(temp.c_str(), path.c_str()) != 0) FailWrite(path, errno);
    } catch (...) {
        ::unlink(temp.c_str());
        // The exception already carries its message, so a failing unlink cannot alter the reason
        // reported.
        throw;
    }
    // The temporary name is gone by now, hence outside the try. A failure here is still thrown,
    // although the new hash is already in place.
    SyncFolder(folder, path);
    // A new folder's own entry is stored in its parent, which needs a flush of its own.
    if (createdFolder) SyncFolder(FolderOf(folder), path);
}

} // namespace vcl
