// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/newfile.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

int WriteTemporaryFile(const std::string& folder, const std::string& bytes, std::string* path) {
    // The temporary file lies in the target's own folder because rename and link work only within
    // one file system. mkstemp replaces the X's in place and creates the file for its owner alone,
    // hence the chmod later.
    std::string tmp = folder + "/.viktoriks-make-XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return errno;
    std::size_t done = 0;
    bool ok = true;
    // write may take fewer bytes than asked: if 4 of 10 are taken, the next round writes 6 from
    // offset 4.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the condition, so the descriptor is closed even when writing or
    // flushing has failed.
    ok = ::close(fd) == 0 && ok;
    const int err = errno;
    ::chmod(tmp.c_str(), 0644);
    if (!ok) {
        ::unlink(tmp.c_str());
        return err;
    }
    *path = tmp;
    return 0;
}

int PlaceFile(const std::string& from, const std::string& to, bool replace) {
    // link refuses an existing target in the same step that creates the name, so no separate check
    // is needed that another program could slip past.
    const bool placed =
        replace ? ::rename(from.c_str(), to.c_str()) == 0 : ::link(from.c_str(), to.c_str()) == 0;
    const int err = errno;
    if (!replace || !placed) ::unlink(from.c_str());
    return placed ? 0 : err;
}

void RemoveFile(const std::string& path) {
    ::unlink(path.c_str());
}

int KeepSecondName(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return errno;
    // link never overwrites, so the old name must go first. A missing one is no error.
    if (::unlink(to.c_str()) != 0 && errno != ENOENT) return errno;
    if (::link(from.c_str(), to.c_str()) == 0) return 0;
    const int err = errno;
    return QFile::copy(QFile::decodeName(from.c_str()), QFile::decodeName(to.c_str())) ? 0 : err;
}

} // namespace vcl
