// SPDX-License-Identifier: GPL-3.0-or-later
// File names of the program: fixed names relative to the current directory.
// Names are bytes as the file system has them on POSIX systems and UTF-8 on
// Windows, where they are opened by their wide-character form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vcl {

// The name to open for a fixed file name. The exact name is taken when such a
// file exists. Otherwise, on a file system with case-sensitive names, a single
// entry of the same folder whose name differs only in letter case (ASCII and
// Cyrillic) is taken; with none or several, the name is returned unchanged, so
// that opening it reports the file as not found.
std::string ResolveFileName(const std::string& name);

// Up to size bytes from an open descriptor into data, retrying an
// interrupted read; 0 at the end of the file, -1 with errno on failure.
long ReadDescriptor(int fd, void* data, std::size_t size);
void CloseDescriptor(int fd);

// Maps an errno value of a failed open or read onto the run-time error code.
int IoCodeFromErrno(int err);

// A file opened for reading by OpenForReading. The descriptor is closed with
// the object unless Release() took it over.
class ReadFile {
public:
    ReadFile() = default;
    ~ReadFile();
    ReadFile(ReadFile&& other) noexcept;
    ReadFile& operator=(ReadFile&& other) noexcept;
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // Why the open failed: the errno of the failing call, EISDIR for a
    // folder; 0 when open or when the name is not a regular file.
    int Error() const { return err_; }
    // False for a FIFO, a device or a socket of that name (nothing is open).
    bool IsRegular() const { return regular_; }
    // The descriptor, which the caller now closes.
    int Release();

    // Up to size bytes into data, retrying an interrupted read; 0 at the end
    // of the file, -1 with errno on failure.
    long Read(void* data, std::size_t size);
    // Appends the rest of the file to out, but stops once out holds more than
    // limit bytes (so an oversized file is recognised without reading it
    // all). Returns 0 or the errno of the failing read.
    int ReadAll(std::string& out, std::size_t limit);
    // Moves the read position to offset bytes from the start; false when
    // the system refuses.
    bool Seek(std::uint64_t offset);

private:
    friend ReadFile OpenForReading(const std::string& path);
    int fd_ = -1;
    int err_ = 0;
    bool regular_ = true;
};

// Opens an existing file for reading, in binary mode. The open does not
// block, so that a FIFO or a device put in the file's place cannot hang the
// program; only a regular file is kept open, and it then reads with blocking
// as usual. Interrupted calls are retried. On Windows the file is shared for
// reading only: nobody can write, rename or delete it while it is open.
ReadFile OpenForReading(const std::string& path);

} // namespace vcl
