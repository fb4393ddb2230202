// SPDX-License-Identifier: GPL-3.0-or-later
// Integer conversion and rounding of the run-time library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vcl {

// The run-time library's integer syntax: optional leading blanks (byte 32
// only), then an optional sign followed by decimal digits, or, without a sign,
// a hexadecimal number introduced by "$", "x", "X", "0x" or "0X". Nothing may
// follow the digits. Decimal values must lie in the 32-bit signed range;
// hexadecimal values must fit in 32 bits and are taken as signed.
// Returns no value for text that is not a valid integer.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// As TryStrToInt, raising EConvertError "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// Plain decimal text: no grouping, no leading zeros.
std::string IntToStr(std::int64_t value);

// Rounds to the nearest integer, an exact half to the even neighbour. A value
// that is not a number or lies outside the 64-bit range raises Exception
// "Invalid floating point operation".
std::int64_t Round(double value);

} // namespace vcl
