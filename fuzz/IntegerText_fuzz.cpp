// The key-field check IsIntegerText and the value IntegerTextValue gives, against a plain
// reading of the syntax: spaces, one sign, a decimal number that fits 32 bits or at most eight
// significant hex digits after "$", "x", "X", "0x" or "0X", and nothing after the number.

#include <optional>

#include "codecs/ConvBaseX.h"
#include "commands/IntegerText.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

std::optional<std::int32_t> expectedValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  const std::string_view digits = text.substr(i);
  if (digits.empty()) return std::nullopt;
  std::uint32_t pattern = 0;
  if (hex) {
    for (std::size_t d = 0; d < digits.size(); ++d) {
      const int value = HexDigitValue(static_cast<unsigned char>(digits[d]));
      if (value < 0 || (d != 0 && pattern > 0x0FFFFFFF)) return std::nullopt;
      pattern = pattern * 16 + static_cast<std::uint32_t>(value);
    }
  } else {
    std::uint64_t magnitude = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
      if (magnitude > 2147483648u) return std::nullopt;
    }
    if (magnitude == 2147483648u && !negative) return std::nullopt;
    pattern = static_cast<std::uint32_t>(magnitude);
  }
  if (negative) pattern = 0u - pattern;
  return static_cast<std::int32_t>(pattern);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const std::optional<std::int32_t> value = IntegerTextValue(text);
  FUZZ_CHECK(value == expectedValue(text));
  FUZZ_CHECK(IsIntegerText(text) == value.has_value());
  return 0;
}
