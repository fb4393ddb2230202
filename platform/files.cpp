// SPDX-License-Identifier: GPL-3.0-or-later
#include "files.h"

#include "errors.h"

#include <QString>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vcl {

namespace {

// A file name as Unicode for comparing; false when its bytes are not UTF-8.
bool decodeName(const std::string& bytes, QString& out) {
    // fromUtf8 replaces malformed bytes with U+FFFD instead of failing, so the text is encoded
    // back and compared. A lone byte 0xFF comes back as the three bytes EF BF BD and is rejected.
    out = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QByteArray back = out.toUtf8();
    return back.size() == static_cast<qsizetype>(bytes.size()) &&
           bytes.compare(0, bytes.size(), back.constData(), bytes.size()) == 0;
}

} // namespace

// Only the last path component is matched loosely; the folder part has to be spelled exactly.
std::string ResolveFileName(const std::string& name) {
    struct stat st;
    // lstat does not follow links, so a symbolic link with the exact name counts as existing even
    // when its target is missing.
    if (name.empty() || ::lstat(name.c_str(), &st) == 0) return name;

    // "a/B.txt" gives folder "a" and wanted "B.txt"; "/B.txt" gives "/"; a bare "B.txt" is looked
    // up in ".".
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : name.substr(0, slash);
    const std::string wanted = slash == std::string::npos ? name : name.substr(slash + 1);
    QString wantedText;
    if (wanted.empty() || !decodeName(wanted, wantedText)) return name;

    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return name;
    std::string found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        QString entryText;
        if (!decodeName(entryName, entryText)) continue;
        if (QString::compare(entryText, wantedText, Qt::CaseInsensitive) == 0) {
            found = entryName;
            ++matches;
        }
    }
    ::closedir(dir);
    // With two candidates such as "b.txt" and "B.TXT" the choice would depend on directory order,
    // so neither is taken.
    if (matches != 1) return name;
    // The caller's own prefix is kept, slash included, and a bare name stays bare without a "./"
    // in front.
    return slash == std::string::npos ? found : name.substr(0, slash + 1) + found;
}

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
    // Compiled only where the two values differ, since equal ones would be a duplicate case label.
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
    if (fd_ >= 0) ::close(fd_);
}

// A ReadFile is the sole owner of its descriptor, with -1 meaning none. The source is left at -1
// so that two destructors never close the same number.
ReadFile::ReadFile(ReadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), err_(other.err_), regular_(other.regular_) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        err_ = other.err_;
        regular_ = other.regular_;
    }
    return *this;
}

// Ownership passes to the caller, who must close the descriptor; the destructor then finds -1 and
// does nothing.
int ReadFile::Release() {
    return std::exchange(fd_, -1);
}

// Returns the bytes read, 0 at the end of the file, or a negative value with the cause in errno. A
// read interrupted by a signal is repeated.
long ReadFile::Read(void* data, std::size_t size) {
    ssize_t got = 0;
    do
        got = ::read(fd_, data, size);
    while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

int ReadFile::ReadAll(std::string& out, std::size_t limit) {
    char block[64 * 1024];
    // The limit is checked before each block, so out can end up to one block (65536 bytes) longer
    // than it. A size above limit tells the caller that the limit was passed. Bytes already in out
    // count too.
    while (out.size() <= limit) {
        const long got = Read(block, sizeof block);
        if (got < 0) return errno;
        if (got == 0) break;
        out.append(block, static_cast<std::size_t>(got));
    }
    return 0;
}

ReadFile OpenForReading(const std::string& path) {
    ReadFile file;
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // errno is stored at once, because a later call such as close may overwrite it.
        file.err_ = errno;
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.err_ = errno;
        ::close(fd);
        return file;
    }
    int flags = -1;
    if (S_ISDIR(st.st_mode)) {
        file.err_ = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        // Pipes, devices and sockets are marked here rather than given an errno value, and the
        // descriptor is closed below. O_NONBLOCK on open kept a pipe without a writer from
        // stalling the call; for regular files the next branch clears it again.
        file.regular_ = false;
    } else if ((flags = ::fcntl(fd, F_GETFL)) < 0 ||
               ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        file.err_ = errno;
    } else {
        // The only path that hands the descriptor to the result; the others fall through to the
        // close below.
        file.fd_ = fd;
        return file;
    }
    ::close(fd);
    return file;
}

} // namespace vcl
