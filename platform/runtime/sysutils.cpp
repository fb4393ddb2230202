// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/sysutils.h"

#include "platform/runtime/errors.h"

#include <cmath>
#include <limits>

namespace vcl {

namespace {

// Gives -1 for a character that is no hex digit, which the caller takes as a reason to reject the
// whole text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    text.remove_prefix(i);
    if (text.empty()) return std::nullopt;

    // Hexadecimal: "$", "x", "X", "0x" or "0X", never with a sign.
    std::size_t prefix = 0;
    // Tested before the sign, so "-$10" goes on to the decimal loop and fails there at "$".
    if (text[0] == '$' || text[0] == 'x' || text[0] == 'X')
        prefix = 1;
    else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        prefix = 2;
    if (prefix) {
        text.remove_prefix(prefix);
        if (text.empty()) return std::nullopt;
        std::uint64_t value = 0;
        for (char c : text) {
            const int d = hexDigit(c);
            if (d < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(d);
            // Checking after each digit keeps value within 32 bits before the next multiplication,
            // so even a very long text cannot overflow the 64-bit sum.
            if (value > 0xFFFFFFFFu) return std::nullopt;
        }
        // The bit pattern is reread as signed: "$FFFFFFFF" gives -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The largest magnitude allowed: 2147483648 after a minus, otherwise 2147483647. Widening
    // comes before the negation because the negated minimum does not fit in 32 bits.
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t StrToInt(std::string_view text) {
    if (auto value = TryStrToInt(text)) return *value;
    // TryStrToInt trims its own copy of the view, so the message shows the text with its leading
    // blanks.
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::string IntToStr(std::int64_t value) {
    return std::to_string(value);
}

std::int64_t Round(double value) {
    // nearbyint rounds in the current mode, which the program never changes
    // from the default: to nearest, a half to even.
    const double r = std::nearbyint(value);
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // The upper bound is excluded because 2^63 is one past the largest result.
    if (!(r >= -0x1p63 && r < 0x1p63)) throw Exception("Invalid floating point operation");
    return static_cast<std::int64_t>(r);
}

} // namespace vcl
