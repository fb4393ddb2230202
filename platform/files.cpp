#include "files.h"

#include "errors.h"

#include <QString>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace vcl {

namespace {

// A file name as Unicode for comparing; false when its bytes are not UTF-8.
bool decodeName(const std::string& bytes, QString& out) {
    out = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QByteArray back = out.toUtf8();
    return back.size() == static_cast<qsizetype>(bytes.size()) &&
           bytes.compare(0, bytes.size(), back.constData(), bytes.size()) == 0;
}

} // namespace

std::string ResolveFileName(const std::string& name) {
    struct stat st;
    if (name.empty() || ::lstat(name.c_str(), &st) == 0) return name;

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
    if (matches != 1) return name;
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

} // namespace vcl
