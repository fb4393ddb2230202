// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input on Windows: a console read in UTF-16 with its echo mode
// switched off, or a pipe read in bytes (UTF-8, a CR before the LF dropped).
#include "platform/runtime/console.h"

#include "platform/runtime/errors.h"
#include "platform/runtime/text.h"

#include <QString>

#include <windows.h>

namespace vcl {

namespace {

HANDLE input() {
    return ::GetStdHandle(STD_INPUT_HANDLE);
}

[[noreturn]] void failRead() {
    throw Exception(Ansi("Не удалось прочитать пароль со стандартного ввода"));
}

} // namespace

struct EchoOff::Saved {
    DWORD mode = 0;
};

bool InputIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(input(), &mode) != 0;
}

EchoOff::EchoOff() : saved_(std::make_unique<Saved>()) {
    if (!::GetConsoleMode(input(), &saved_->mode) ||
        !::SetConsoleMode(input(), saved_->mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)))
        throw Exception(Ansi("Не удалось настроить терминал для ввода пароля"));
}

EchoOff::~EchoOff() {
    ::SetConsoleMode(input(), saved_->mode);
}

std::optional<std::string> ReadInputLine() {
    DWORD mode = 0;
    if (::GetConsoleMode(input(), &mode)) {
        std::wstring line;
        for (;;) {
            wchar_t c = 0;
            DWORD got = 0;
            if (!::ReadConsoleW(input(), &c, 1, &got, nullptr)) failRead();
            if (got == 0 || c == 26) // the console's end of input, Ctrl+Z
                return line.empty() ? std::nullopt
                                    : std::optional<std::string>(
                                          QString::fromStdWString(line).toStdString());
            if (c == L'\r') continue;
            if (c == L'\n') {
                // The Enter was not echoed: move to the next line as a
                // terminal does.
                if (!(mode & ENABLE_ECHO_INPUT)) {
                    DWORD written = 0;
                    ::WriteConsoleW(::GetStdHandle(STD_ERROR_HANDLE), L"\r\n", 2, &written,
                                    nullptr);
                }
                return QString::fromStdWString(line).toStdString();
            }
            line += c;
        }
    }
    // A pipe or a file: UTF-8, or UTF-16 after its byte-order mark (as an
    // installer or PowerShell writes it).
    const auto readUnit = [](void* unit, DWORD size) -> bool {
        DWORD got = 0;
        if (!::ReadFile(input(), unit, size, &got, nullptr)) {
            if (::GetLastError() != ERROR_BROKEN_PIPE) failRead();
            got = 0;
        }
        return got == size;
    };
    std::string line;
    bool any = false;
    unsigned char first[2] = {};
    if (!readUnit(first, 1)) return std::nullopt;
    if (first[0] == 0xFF && readUnit(first + 1, 1)) {
        if (first[1] == 0xFE) {
            std::wstring wide;
            wchar_t unit = 0;
            while (readUnit(&unit, sizeof unit) && unit != L'\n')
                if (unit != L'\r') wide += unit;
            return QString::fromStdWString(wide).toStdString();
        }
        line += static_cast<char>(first[0]);
        first[0] = first[1];
    }
    any = true;
    char c = static_cast<char>(first[0]);
    for (;;) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        line += c;
        if (!readUnit(&c, 1)) return any ? std::optional<std::string>(line) : std::nullopt;
    }
}

} // namespace vcl
