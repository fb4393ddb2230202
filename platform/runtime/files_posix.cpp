// SPDX-License-Identifier: GPL-3.0-or-later
// Files on POSIX systems: names in bytes as the file system has them, with a
// look for a name that differs only in letter case.
#include "platform/runtime/files.h"

#include <QString>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

namespace {

// A file name as Unicode for comparing; false when its bytes are not UTF-8.
bool decodeName(const std::string& bytes, QString& out) {
    // Bytes that are not UTF-8 decode to the replacement character, so encoding back gives other
    // bytes. The single byte 0xFF comes back as three bytes, and the name is refused.
    out = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QByteArray back = out.toUtf8();
    return back.size() == static_cast<qsizetype>(bytes.size()) &&
           bytes.compare(0, bytes.size(), back.constData(), bytes.size()) == 0;
}

} // namespace

std::string ResolveFileName(const std::string& name) {
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link whose target is missing still counts as
    // an exact match, and opening it reports the error.
    if (name.empty() || ::lstat(name.c_str(), &st) == 0) return name;

    const std::size_t slash = name.rfind('/');
    // "data/Bank.txt" gives the folder "data" and the wanted name "Bank.txt". A bare name is
    // looked for in ".", and "/bank.txt" in "/", where the part before the slash would be empty.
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
    // With "BANK" and "Bank" both present, a request for "bank" counts two matches. Taking either
    // would depend on the order of readdir, so the name stays unresolved.
    if (matches != 1) return name;
    // The folder is put back from name rather than from folder, so a bare name does not gain "./"
    // and a root path keeps its single slash.
    return slash == std::string::npos ? found : name.substr(0, slash + 1) + found;
}

long ReadDescriptor(int fd, void* data, std::size_t size) {
    ssize_t got = 0;
    do
        got = ::read(fd, data, size);
    while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

void CloseDescriptor(int fd) {
    ::close(fd);
}

bool ReadFile::Seek(std::uint64_t offset) {
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

ReadFile OpenForReading(const std::string& path) {
    ReadFile file;
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        file.err_ = errno;
        return file;
    }
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so it describes the very file
    // that will be read even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        file.err_ = errno;
        ::close(fd);
        return file;
    }
    int flags = -1;
    // Opening a folder for reading succeeds on POSIX systems, so the error has to be set here by
    // hand.
    if (S_ISDIR(st.st_mode)) {
        file.err_ = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        // err_ stays 0 here, so callers have to ask IsRegular() before they take Error() for a
        // reason.
        file.regular_ = false;
    } else if ((flags = ::fcntl(fd, F_GETFL)) < 0 ||
               ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        file.err_ = errno;
    } else {
        // From here the object owns the descriptor. The other outcomes leave fd_ at -1 and close
        // the descriptor below, after errno has been stored.
        file.fd_ = fd;
        return file;
    }
    ::close(fd);
    return file;
}

} // namespace vcl
