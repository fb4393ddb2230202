#include "textfile.h"

#include "errors.h"
#include "files.h"
#include "sysutils.h"
#include "text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace vcl {

namespace {

constexpr std::size_t BlockSize = std::size_t{64} * 1024;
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
    column_ = 0;

    ReadFile file = OpenForReading(ResolveFileName(name_));
    if (!file.IsOpen())
        throw EInOutError(file.IsRegular() ? IoCodeFromErrno(file.Error()) : ioAccessDenied);
    lockForReading(file.Fd());
    fd_ = file.Release();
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
    ssize_t got = 0;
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
    if (got > 0 && tap_) tap_(buffer_.data(), buffer_.size());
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

void TextFile::refuseLongLine() const {
    throw ELineTooLong(Ansi("Строка ") + std::to_string(line_) + Ansi(" файла длиннее 1 МБ"));
}

void TextFile::takeLine(std::string* text) {
    lastLine_ = line_;
    while (peek() >= 0) {
        const char* begin = buffer_.data() + pos_;
        const std::size_t left = buffer_.size() - pos_;
        const std::size_t at = std::string_view(begin, left).find(CR);
        const bool cr = at != std::string_view::npos;
        const std::size_t len = cr ? at : left;
        // Refused before anything of the piece is stored, so that an endless
        // line costs no more memory than the bound.
        if (column_ + len > MaxLineLength) refuseLongLine();
        if (text) text->append(begin, len);
        pos_ += len;
        column_ += len;
        if (!cr) continue;
        ++pos_;
        ++line_;
        column_ = 0;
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
    int c = 0;
    bool afterCR = false;
    while ((c = peek()) >= 0 && c <= 32) {
        ++pos_;
        if (c == CR) {
            ++line_;
            column_ = 0;
            afterCR = true;
            continue;
        }
        // An LF right after a CR belongs to the line end.
        if (c != LF || !afterCR) ++column_;
        afterCR = false;
        if (column_ > MaxLineLength) refuseLongLine();
    }
    lastLine_ = line_;
    std::string run;
    while (run.size() < MaxNumberLength && (c = peek()) > 32) {
        run += static_cast<char>(c);
        ++pos_;
    }
    column_ += run.size();
    if (column_ > MaxLineLength) refuseLongLine();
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
