// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/textfile.h"

#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/sysutils.h"
#include "platform/runtime/text.h"

#include "platform/runtime/textfile_system.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace vcl {

namespace {

// Reads of BlockSize bytes, small enough for a block to stay in the
// processor's cache while it is searched and copied. They go to buffer indices
// that match the file offsets modulo PageSize: the system then copies from its
// cache page to page, and a copy whose target is a few bytes past its source
// within a page runs several times slower on some processors.
constexpr std::size_t BlockSize = std::size_t{256} * 1024;
constexpr std::size_t PageSize = TextPageSize;
// Room for the longest line, kept whole while the rest of it is read, and a
// block after it.
constexpr std::size_t BufferSize = PageSize + MaxLineLength + BlockSize;
constexpr std::size_t MaxNumberLength = 32;
constexpr char CR = 13;
constexpr char LF = 10;
constexpr char CtrlZ = 26;

[[noreturn]] void raiseErrno(int err) {
    throw EInOutError(IoCodeFromErrno(err));
}

} // namespace

void TextFile::FreeBuffer::operator()(char* p) const {
    ::operator delete[](p, std::align_val_t{PageSize});
}

TextFile::~TextFile() {
    if (fd_ >= 0) CloseDescriptor(fd_);
}

void TextFile::Assign(const std::string& name) {
    name_ = name;
}

void TextFile::Reset() {
    // The earlier open is closed only once the new one holds its lock, so that
    // a file opened again is not left unlocked in between.
    const int earlier = std::exchange(fd_, -1);
    struct CloseEarlier {
        int fd;
        ~CloseEarlier() {
            if (fd >= 0) CloseDescriptor(fd);
        }
    } closeEarlier{earlier};
    pos_ = 0;
    end_ = 0;
    eof_ = false;
    line_ = 1;
    lastLine_ = 0;
    column_ = 0;
    freshTexts_ = false;

    ReadFile file = OpenForReading(ResolveFileName(name_));
    if (!file.IsOpen())
        throw EInOutError(file.IsRegular() ? IoCodeFromErrno(file.Error()) : ioAccessDenied);
    LockForReading(file.Fd());
    fd_ = file.Release();
}

void TextFile::Close() {
    requireOpen();
    CloseDescriptor(fd_);
    fd_ = -1;
    // The buffer stays for the next Reset, whose reads then find its pages
    // present; it goes with the file variable.
    pos_ = 0;
    end_ = 0;
    eof_ = false;
}

void TextFile::requireOpen() const {
    if (fd_ < 0) throw EInOutError(ioFileNotOpen);
}

bool TextFile::fill() {
    if (eof_) return false;
    // Only the pages from the system's reads are ever touched, so the room
    // for a whole line costs memory only when such a line comes.
    if (!buffer_)
        buffer_.reset(static_cast<char*>(::operator new[](BufferSize, std::align_val_t{PageSize})));
    // The bytes not yet taken move to the first page, at the same place within
    // a page; a line that goes on stays where it is.
    const std::size_t held = end_ - pos_;
    const std::size_t start = pos_ % PageSize;
    if (pos_ != start) {
        if (held) std::memmove(buffer_.get() + start, buffer_.get() + pos_, held);
        pos_ = start;
        end_ = start + held;
    }
    char* const block = buffer_.get() + end_;
    const long got = ReadDescriptor(fd_, block, BlockSize);
    if (got < 0) {
        const int err = errno;
        pos_ = end_;
        raiseErrno(err);
    }
    if (got == 0) {
        eof_ = true;
        return false;
    }
    auto size = static_cast<std::size_t>(got);
    if (tap_) tap_(block, size);
    if (const void* z = std::memchr(block, CtrlZ, size)) {
        size = static_cast<std::size_t>(static_cast<const char*>(z) - block);
        eof_ = true;
    }
    end_ += size;
    return size > 0;
}

int TextFile::peek() {
    if (pos_ == end_ && !fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
}

void TextFile::refuseLongLine() const {
    throw ELineTooLong(Ansi("Строка ") + std::to_string(line_) + Ansi(" файла длиннее 1 МБ"));
}

void TextFile::takeLine(std::string* text) {
    lastLine_ = line_;
    // The line's bytes held so far are buffer_[pos_, pos_ + searched), with
    // no CR among them; a text line stays in the buffer until its end is
    // found and then goes into the text with one copy.
    std::size_t searched = 0;
    for (;;) {
        const char* const begin = buffer_ ? buffer_.get() + pos_ : nullptr;
        const std::size_t held = end_ - pos_;
        const void* cr =
            held > searched ? std::memchr(begin + searched, CR, held - searched) : nullptr;
        const std::size_t len =
            cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - begin) : held;
        // Refused before another block is read, so that an endless line costs
        // no more memory than the bound.
        if (column_ + len > MaxLineLength) refuseLongLine();
        if (cr) {
            if (text) StoreText(*text, begin, len, &freshTexts_);
            pos_ += len + 1;
            ++line_;
            column_ = 0;
            if (peek() == LF) ++pos_;
            return;
        }
        searched = held;
        if (!text) {
            // A skipped line is not kept.
            column_ += held;
            pos_ = end_;
            searched = 0;
        }
        if (!fill()) {
            // The last line, without a line end.
            const std::size_t rest = end_ - pos_;
            if (text && rest) StoreText(*text, buffer_.get() + pos_, rest, &freshTexts_);
            column_ += rest;
            pos_ = end_;
            return;
        }
    }
}

std::string TextFile::ReadLine() {
    std::string text;
    ReadLine(text);
    return text;
}

void TextFile::ReadLine(std::string& text) {
    requireOpen();
    text.clear();
    takeLine(&text);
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
