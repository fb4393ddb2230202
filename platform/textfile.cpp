#include "textfile.h"

#include "errors.h"
#include "files.h"
#include "sysutils.h"
#include "text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace vcl {

namespace {

// Reads of BlockSize bytes, small enough for a block to stay in the
// processor's cache while it is searched and copied. They go to buffer indices
// that match the file offsets modulo PageSize: the system then copies from its
// cache page to page, and a copy whose target is a few bytes past its source
// within a page runs several times slower on some processors.
constexpr std::size_t BlockSize = std::size_t{256} * 1024;
constexpr std::size_t PageSize = 4096;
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

// Holds the whole file against writers that honour locks for as long as fd
// stays open: a read lock of the open file (an OFD lock), taken without
// waiting. Only a process that may write the file can hold a lock that keeps
// it out (a write lock needs a descriptor open for writing), so a pupil who
// may only read the bank cannot use a lock of their own against the quiz;
// and whoever holds such a lock, or a file system without locks, only leaves
// the file read unprotected: the quiz goes on. (flock locks are not taken:
// anyone who may read a file can take one that shuts out every other.) The
// locks are advisory: a program that takes none can still write the file.
void lockForReading(int fd) {
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_OFD_SETLK, &range);
}

// Texts from this length on have their pages made present before the copy.
constexpr std::size_t PrefaultLength = std::size_t{16} * 1024;

#ifdef MADV_POPULATE_WRITE
// True when the page at `at` is in memory. Memory that the allocator takes
// again after a free usually is, while fresh memory comes at the end of the
// pages an allocation takes: the last page of a text tells the two apart.
bool pagePresent(char* at) {
    unsigned char present = 0;
    return ::mincore(at, PageSize, &present) == 0 && (present & 1) != 0;
}
#endif

// The text becomes the n bytes at p, copied once into memory of exactly that
// size. The pages of a long text in fresh memory are made present with one
// call first: the copy would otherwise fault them in one by one, which costs
// more than the copy itself when a bank of long texts is read. Pages already
// present are left alone, as going over them again costs more than the look.
// Once a text found fresh memory, *fresh is set and the later texts of the
// reading are taken to find fresh memory too, without the look.
void storeText(std::string& text, const char* p, std::size_t n, bool* fresh) {
    text.reserve(n);
#ifdef MADV_POPULATE_WRITE
    if (n >= PrefaultLength) {
        // The whole pages of the text; the contents stay as they are. Where
        // the call fails (an older system), the copy faults the pages in.
        char* const data = text.data();
        const std::size_t skip =
            (PageSize - reinterpret_cast<std::uintptr_t>(data) % PageSize) % PageSize;
        const std::size_t size = (n - skip) / PageSize * PageSize;
        if (size && (*fresh || !pagePresent(data + skip + size - PageSize))) {
            *fresh = true;
            ::madvise(data + skip, size, MADV_POPULATE_WRITE);
        }
    }
#else
    (void)fresh;
#endif
    text.assign(p, n);
}

} // namespace

void TextFile::FreeBuffer::operator()(char* p) const {
    ::operator delete[](p, std::align_val_t{PageSize});
}

TextFile::~TextFile() {
    if (fd_ >= 0) ::close(fd_);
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
            if (fd >= 0) ::close(fd);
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
    lockForReading(file.Fd());
    fd_ = file.Release();
}

void TextFile::Close() {
    requireOpen();
    ::close(fd_);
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
    ssize_t got = 0;
    do
        got = ::read(fd_, block, BlockSize);
    while (got < 0 && errno == EINTR);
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
            if (text) storeText(*text, begin, len, &freshTexts_);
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
            if (text && rest) storeText(*text, buffer_.get() + pos_, rest, &freshTexts_);
            column_ += rest;
            pos_ = end_;
            return;
        }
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
