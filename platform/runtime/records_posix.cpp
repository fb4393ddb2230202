// SPDX-License-Identifier: GPL-3.0-or-later
// Result records on POSIX systems: a temporary name, fsync of the file and of
// the folder, then a rename that never replaces a file. Over NFS, which has
// no rename without replacing, a hard link takes the name (atomic there too);
// on shares without hard links (SMB mounts) the name is taken by a rename
// after a check that it is free: the names carry host, login, process and
// second, so two writers never race for one.
#include "platform/runtime/records.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/stat.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace vcl {

namespace {

std::string Reason(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return "папки нет";
    case EACCES:
    case EPERM:
        return "нет права записи в папку";
    case EROFS:
        return "папка только для чтения";
    case ENOSPC:
    case EDQUOT:
        return "нет места на диске";
    case EIO:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT:
        return "папка на сервере недоступна";
    default:
        return std::strerror(err);
    }
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now; the close's own error counts (NFS may report late writes there).
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool MakeFolders(const std::string& folder) {
    std::string path;
    std::size_t from = 0;
    while (from <= folder.size()) {
        const std::size_t slash = folder.find('/', from);
        const std::size_t end = slash == std::string::npos ? folder.size() : slash;
        path = folder.substr(0, end);
        if (!path.empty() && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return true;
}

// Whether the file name of folder holds exactly bytes.
bool SameBytes(int dir, const std::string& name, const std::string& bytes) {
    Fd fd(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) return false;
    std::string have;
    char block[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        have.append(block, static_cast<std::size_t>(n));
        if (have.size() > bytes.size()) return false;
    }
    return have == bytes;
}

// "name.json" with a number before the extension: "name-2.json".
std::string Numbered(const std::string& name, int k) {
    if (k == 1) return name;
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    return stem + "-" + std::to_string(k) + ext;
}

enum class Taken { Yes, Exists, Failed };

// Gives the temporary file the name, never replacing a file.
Taken TakeName(int dir, const std::string& temp, const std::string& name) {
    if (::renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return Taken::Yes;
    if (errno == EEXIST) return Taken::Exists;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Taken::Failed;
    // No rename without replacing here (NFS): a hard link fails on an
    // existing name as an exclusive create does.
    if (::linkat(dir, temp.c_str(), dir, name.c_str(), 0) == 0) {
        ::unlinkat(dir, temp.c_str(), 0);
        return Taken::Yes;
    }
    if (errno == EEXIST) return Taken::Exists;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return Taken::Failed;
    // No hard links either (SMB): a rename to a name seen free.
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return Taken::Exists;
    if (errno != ENOENT) return Taken::Failed;
    return ::renameat(dir, temp.c_str(), dir, name.c_str()) == 0 ? Taken::Yes : Taken::Failed;
}

class PosixRecordStore final : public RecordStore {
public:
    std::string Put(const std::string& folder, const std::string& name, const std::string& bytes,
                    bool makeFolder, std::string* stored) override {
        if (makeFolder && !MakeFolders(folder)) return Reason(errno);
        // A folder that pupils may add to but not list (mode 1733) cannot be
        // opened for reading: then the names are taken through a path
        // handle, and the file system as a whole is flushed for the entry.
        Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const bool listable = dir.get() >= 0;
        if (!listable && errno == EACCES)
            dir.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() < 0) return Reason(errno);

        std::random_device random;
        std::string temp;
        Fd file;
        for (int attempt = 0; attempt < 20 && file.get() < 0; ++attempt) {
            temp = "." + name + "." + std::to_string(random() % 1000000) + ".tmp";
            file.reset(::openat(dir.get(), temp.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0640));
            if (file.get() < 0 && errno != EEXIST) return Reason(errno);
        }
        if (file.get() < 0) return Reason(EEXIST);
        if (!WriteAll(file.get(), bytes) || ::fsync(file.get()) != 0) {
            const int err = errno;
            ::unlinkat(dir.get(), temp.c_str(), 0);
            return Reason(err);
        }
        for (int k = 1; k <= 1000; ++k) {
            const std::string candidate = Numbered(name, k);
            const Taken taken = TakeName(dir.get(), temp, candidate);
            if (taken == Taken::Exists && !SameBytes(dir.get(), candidate, bytes)) continue;
            const int err = errno;
            if (taken != Taken::Yes) ::unlinkat(dir.get(), temp.c_str(), 0);
            if (taken == Taken::Failed) return Reason(err);
            // The new entry itself is flushed with the folder.
            if (taken == Taken::Yes) {
                const int flushed = listable ? ::fsync(dir.get()) : ::syncfs(file.get());
                if (flushed != 0 && errno != EINVAL) return Reason(errno);
            }
            if (file.close() != 0) return Reason(errno);
            if (stored) *stored = candidate;
            return {};
        }
        ::unlinkat(dir.get(), temp.c_str(), 0);
        return Reason(EEXIST);
    }

    std::vector<std::string> List(const std::string& folder, const std::string& suffix) override {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (IsListed(name, suffix)) names.push_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

    bool Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }
};

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}

} // namespace

std::unique_ptr<RecordStore> SystemRecordStore() {
    return std::make_unique<PosixRecordStore>();
}

std::string UnsentRecordFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/viktoriks/unsent";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/state/viktoriks/unsent";
}

std::string ResultsFolderSettingFile() {
    return VIKTORIKS_RESULTS_SETTING;
}

Account CurrentAccount() {
    Account account;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        account.Login = found->pw_name ? found->pw_name : "";
        const std::string gecos = found->pw_gecos ? found->pw_gecos : "";
        account.FullName = gecos.substr(0, gecos.find(','));
    } else {
        account.Login = std::to_string(::getuid());
    }
    return account;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
    std::string host = name;
    return host.substr(0, host.find('.'));
}

} // namespace vcl
