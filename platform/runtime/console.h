// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input as the administrator's tools read a password from it: a
// terminal (console) with its echo switched off, or a pipe.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace vcl {

// Whether standard input is a terminal (a console on Windows).
bool InputIsTerminal();

// Terminal echo switched off for as long as the object lives, and switched
// back on when the program is ended meanwhile. The Enter still moves to the
// next line. Raises Exception when the terminal cannot be set.
class EchoOff {
public:
    EchoOff();
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// One line from standard input without its line end, as UTF-8; no value at
// the end of the input before any byte. Raises Exception when reading fails.
std::optional<std::string> ReadInputLine();

} // namespace vcl
