#pragma once

// The integer syntax of the key field: spaces (0x20 only) first, at most one "+" or "-", then a
// decimal number that fits a signed 32-bit integer (2147483648 only after "-"), or hex digits
// after "$", "x", "X", "0x" or "0X", at most eight significant ones (leading zeros are free).
// The number must end the text.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvora {

// The 32-bit signed value the text denotes, or nullopt when it is no integer. Hex digits give a
// 32-bit pattern ("$FFFFFFFF" is -1) that a "-" negates, modulo 2^32 ("-$80000000" is
// -2147483648).
std::optional<std::int32_t> IntegerTextValue(std::string_view text);

// The key-field check: true when IntegerTextValue accepts the text.
bool IsIntegerText(std::string_view text);

}  // namespace zelvora
