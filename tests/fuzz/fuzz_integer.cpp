// The integer syntax against a plain reference written from its rules:
// leading blanks (byte 32 only), then a sign and decimal digits, or a
// hexadecimal number after "$", "x", "X", "0x" or "0X"; nothing after the
// digits; decimal in the signed 32-bit range, hexadecimal within 32 bits.
#include "platform/errors.h"
#include "platform/sysutils.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> reference(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    s.remove_prefix(i);
    if (s.empty()) return std::nullopt;

    std::string_view hex;
    bool isHex = false;
    if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') {
        hex = s.substr(1);
        isHex = true;
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = s.substr(2);
        isHex = true;
    }
    if (isHex) {
        if (hex.empty()) return std::nullopt;
        std::uint64_t value = 0;
        for (char c : hex) {
            const int d = hexDigit(c);
            if (d < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(d);
            if (value > 0xFFFFFFFFu) return std::nullopt;
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::int64_t{1} << 31) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> got = vcl::TryStrToInt(text);
    if (got != reference(text)) std::abort();
    // StrToInt gives the same value, or raises the conversion error.
    try {
        if (vcl::StrToInt(text) != got) std::abort();
    } catch (const vcl::EConvertError&) {
        if (got) std::abort();
    }
    return 0;
}
