// SPDX-License-Identifier: GPL-3.0-or-later
// The run-time library's text-file input: bind a file variable to a name, open
// it for reading, read lines and integers, skip to the next line, close.
// Every failure raises EInOutError with the run-time error code.
//
// Reading rules:
//  - A line ends at CR (13); an LF (10) right after the CR is consumed with it.
//    An LF without a CR before it is ordinary text.
//  - The file ends at its physical end or at the first byte 26 (Ctrl-Z),
//    whichever comes first; nothing after a byte 26 is ever read.
//  - ReadLine takes a line whole, without its line end; at the end of the file
//    it gives an empty text. SkipLine skips the rest of the line and its line
//    end; at the end of the file it does nothing.
//  - ReadInteger skips bytes 0..32 other than 26, takes the run of bytes up to
//    the next byte 0..32 or the end of the file (at most 32 bytes) and converts
//    it by the integer syntax of StrToInt; an empty run gives 0, an invalid one
//    raises error 106. The rest of the line is not skipped.
//  - A line may be up to MaxLineLength bytes long, its line end not counted.
//    Reading or skipping a longer one raises ELineTooLong as soon as the
//    bound is passed, so that no more than the bound is ever held.
//  - A failing read of the system raises the error code of the failure.
#pragma once

#include "platform/runtime/errors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vcl {

// The longest line the reader takes: 1 MiB. No text of a question or an
// answer can be shown at anything near that length.
inline constexpr std::size_t MaxLineLength = std::size_t{1} << 20;

// A line longer than MaxLineLength: "Строка N файла длиннее 1 МБ", N being the
// 1-based number of the line.
class ELineTooLong : public Exception {
public:
    using Exception::Exception;
};

class TextFile {
public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // AssignFile: binds the file variable to a name; nothing is opened. The
    // name is relative to the current directory unless absolute.
    void Assign(const std::string& name);
    // Reset: opens the bound file for reading at its start, closing an earlier
    // open once the new one is made, so that the file stays held throughout.
    // Other programs may read the file but not write it while it is open (an
    // advisory read lock on Linux, taken without waiting; a lock someone else
    // holds does not stop the reading).
    void Reset();
    // CloseFile. Raises error 103 when the file is not open.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // ReadLn(f, s): the rest of the current line; the line end is consumed.
    std::string ReadLine();
    // The same into `text`, which keeps the memory it holds where the line
    // fits in it.
    void ReadLine(std::string& text);
    // Read(f, i): see above.
    std::int32_t ReadInteger();
    // As ReadInteger, with no value for an invalid run instead of error 106,
    // so that the caller can finish the line before it reports the number.
    std::optional<std::int32_t> TryReadInteger();
    // ReadLn(f): skips the rest of the current line and its line end.
    void SkipLine();
    // True once everything up to the end of the file (or a byte 26) is read.
    bool AtEnd();

    // 1-based number of the line the read position is on.
    long LineNumber() const { return line_; }
    // 1-based number of the line the last ReadLine or SkipLine started on, or
    // where the last ReadInteger found its number (0 before the first read).
    long LastReadLine() const { return lastLine_; }
    const std::string& Name() const { return name_; }

    // Sees every block as it comes from the system, before anything of it
    // is read (bytes after a byte 26 included), so that a caller can look at
    // the file's bytes without reading them a second time. Reading is the
    // same with or without one; an empty function sees nothing.
    using BlockTap = std::function<void(const char* bytes, std::size_t size)>;
    void SetBlockTap(BlockTap tap) { tap_ = std::move(tap); }

private:
    struct FreeBuffer {
        void operator()(char* p) const;
    };

    // Reads the next block after the bytes not yet taken, which stay; false
    // when nothing more comes (the end of the file or a byte 26).
    bool fill();
    int peek(); // next byte or -1 at the end of the file
    void requireOpen() const;
    // Consumes the rest of the line and its line end, storing the text in
    // *text unless it is null.
    void takeLine(std::string* text);
    [[noreturn]] void refuseLongLine() const;

    std::string name_;
    int fd_ = -1;
    bool eof_ = false; // physical end or byte 26 reached
    // The bytes read from the file and not yet taken are buffer_[pos_, end_).
    // An index of the buffer and the file offset of the byte it holds are the
    // same modulo the page size.
    std::unique_ptr<char[], FreeBuffer> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    long line_ = 1;
    long lastLine_ = 0;
    std::size_t column_ = 0;  // bytes of the current line read so far
    bool freshTexts_ = false; // a long text of this reading went to fresh memory
    BlockTap tap_;
};

} // namespace vcl
