#include "textfile.h"

#include "errors.h"
#include "files.h"
#include "sysutils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

namespace {

constexpr std::size_t BlockSize = 64 * 1024;
constexpr std::size_t MaxNumberLength = 32;
constexpr char CR = 13;
constexpr char LF = 10;
constexpr char CtrlZ = 26;

[[noreturn]] void raiseErrno(int err) {
    throw EInOutError(IoCodeFromErrno(err));
}

// Holds the whole file against writers for as long as fd stays open. Both lock
// kinds of Linux are taken, so that a writer using either of them is seen. The
// locks are advisory: a program that takes no lock can still write, replace or
// delete the file. A file system without locks is read unprotected.
void lockForReading(int fd) {
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0 && errno != ENOLCK && errno != EINVAL &&
        errno != EOPNOTSUPP)
        throw EInOutError(errno == EAGAIN || errno == EACCES ? ioSharingViolation
                                                             : IoCodeFromErrno(errno));
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno != ENOLCK && errno != EINVAL &&
        errno != EOPNOTSUPP)
        throw EInOutError(errno == EWOULDBLOCK ? ioSharingViolation : IoCodeFromErrno(errno));
}

} // namespace

TextFile::~TextFile() {
    if (fd_ >= 0) ::close(fd_);
}

void TextFile::Assign(const std::string& name) {
    name_ = name;
}

void TextFile::Reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    buffer_.clear();
    pos_ = 0;
    eof_ = false;
    line_ = 1;
    lastLine_ = 0;

    const std::string path = ResolveFileName(name_);
    int fd;
    // Opened without blocking, so that a pipe or a device of that name cannot
    // hang the program; only a regular file is read.
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) raiseErrno(errno);
    try {
        struct stat st;
        if (::fstat(fd, &st) != 0) raiseErrno(errno);
        if (!S_ISREG(st.st_mode)) throw EInOutError(ioAccessDenied);
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) raiseErrno(errno);
        lockForReading(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    fd_ = fd;
}

void TextFile::Close() {
    requireOpen();
    ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    buffer_.shrink_to_fit();
    pos_ = 0;
    eof_ = false;
}

void TextFile::requireOpen() const {
    if (fd_ < 0) throw EInOutError(ioFileNotOpen);
}

bool TextFile::fill() {
    if (eof_) return false;
    buffer_.resize(BlockSize);
    ssize_t got;
    do
        got = ::read(fd_, buffer_.data(), BlockSize);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        const int err = errno;
        buffer_.clear();
        pos_ = 0;
        raiseErrno(err);
    }
    buffer_.resize(static_cast<std::size_t>(got));
    pos_ = 0;
    if (got == 0) {
        eof_ = true;
        return false;
    }
    if (const void* z = std::memchr(buffer_.data(), CtrlZ, buffer_.size())) {
        buffer_.resize(static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data()));
        eof_ = true;
        return !buffer_.empty();
    }
    return true;
}

int TextFile::peek() {
    if (pos_ >= buffer_.size() && !fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
}

void TextFile::takeLine(std::string* text) {
    lastLine_ = line_;
    while (peek() >= 0) {
        const char* begin = buffer_.data() + pos_;
        const std::size_t left = buffer_.size() - pos_;
        const void* cr = std::memchr(begin, CR, left);
        if (!cr) {
            if (text) text->append(begin, left);
            pos_ = buffer_.size();
            continue;
        }
        const std::size_t len = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
        if (text) text->append(begin, len);
        pos_ += len + 1;
        ++line_;
        if (peek() == LF) ++pos_;
        return;
    }
}

std::string TextFile::ReadLine() {
    requireOpen();
    std::string text;
    takeLine(&text);
    return text;
}

void TextFile::SkipLine() {
    requireOpen();
    takeLine(nullptr);
}

std::optional<std::int32_t> TextFile::TryReadInteger() {
    requireOpen();
    int c;
    while ((c = peek()) >= 0 && c <= 32) {
        if (c == CR) ++line_;
        ++pos_;
    }
    lastLine_ = line_;
    std::string run;
    while (run.size() < MaxNumberLength && (c = peek()) > 32) {
        run += static_cast<char>(c);
        ++pos_;
    }
    if (run.empty()) return 0;
    return TryStrToInt(run);
}

std::int32_t TextFile::ReadInteger() {
    if (auto value = TryReadInteger()) return *value;
    throw EInOutError(ioInvalidNumericInput);
}

bool TextFile::AtEnd() {
    requireOpen();
    return peek() < 0;
}

} // namespace vcl
