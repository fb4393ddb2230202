// SPDX-License-Identifier: GPL-3.0-or-later
// Errors raised by the run-time library and the window layer.
//
// Every failure of the program is raised as an Exception and never caught by
// the program's own code: the event dispatch of the window layer catches it at
// the end of the event and shows the standard error report (TApplication).
// Messages are Windows-1251 byte strings.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Input/output error carrying an error code of the run-time library
// (2 file not found, 5 access denied, 32 sharing violation, 100 read past end,
// 106 invalid numeric input, ...). The message follows from the code.
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int ErrorCode() const noexcept { return code_; }
    static std::string MessageFor(int code);

private:
    int code_;
};

// Text that is not a valid integer: "'%s' is not a valid integer value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A picture that cannot be loaded: "Cannot open file %s" or "JPEG error #%d".
class EPictureError : public Exception {
public:
    using Exception::Exception;
};

// Standard run-time error codes.
enum IoCode : int {
    ioFileNotFound = 2,
    ioPathNotFound = 3,
    ioTooManyOpenFiles = 4,
    ioAccessDenied = 5,
    ioSharingViolation = 32,
    ioReadBeyondEnd = 100,
    ioDiskFull = 101,
    ioFileNotOpen = 103,
    ioInvalidNumericInput = 106,
};

// The text the standard error report shows for a message: a full stop is
// appended when the last character's code is greater than that of '.'.
std::string ErrorReportText(const std::string& message);

} // namespace vcl
