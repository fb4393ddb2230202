// SPDX-License-Identifier: GPL-3.0-or-later
// The integer syntax against a reference written from its rules on
// std::from_chars:
// leading blanks (byte 32 only), then a sign and decimal digits, or a
// hexadecimal number after "$", "x", "X", "0x" or "0X"; nothing after the
// digits; decimal in the signed 32-bit range, hexadecimal within 32 bits.
#include "platform/runtime/errors.h"
#include "platform/runtime/sysutils.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// Digits only, as std::from_chars reads them: no sign, no blanks, all of it.
std::optional<std::uint64_t> digits(std::string_view s, int base) {
    std::uint64_t value = 0;
    const char* end = s.data() + s.size();
    const auto [stop, error] = std::from_chars(s.data(), end, value, base);
    if (s.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

std::optional<std::int32_t> reference(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    s.remove_prefix(first);

    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (!s.starts_with(prefix)) continue;
        const auto value = digits(s.substr(prefix.size()), 16);
        if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
    }

    const bool negative = s.starts_with('-');
    if (negative || s.starts_with('+')) s.remove_prefix(1);
    const auto value = digits(s, 10);
    if (!value) return std::nullopt;
    if (negative && *value <= std::uint64_t{1} << 31)
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(*value));
    if (!negative && *value <= std::uint64_t{INT32_MAX}) return static_cast<std::int32_t>(*value);
    return std::nullopt;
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
