// The key field's integer syntax.

#include "commands/IntegerText.h"

#include "codecs/ConvBaseX.h"

namespace zelvora {
std::optional<std::int32_t> IntegerTextValue(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }

  std::size_t prefix = 0;
  if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
    prefix = 1;
  } else if (pos + 1 < text.size() && text[pos] == '0' &&
             (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
    prefix = 2;
  }

  std::uint32_t value = 0;
  if (prefix > 0) {
    pos += prefix;
    if (pos == text.size()) return std::nullopt;
    for (; pos < text.size(); ++pos) {
      const int digit = HexDigitValue(static_cast<unsigned char>(text[pos]));
      if (digit < 0 || value > 0x0FFFFFFF) return std::nullopt;
      value = value << 4 | static_cast<std::uint32_t>(digit);
    }
  } else {
    if (pos == text.size()) return std::nullopt;
    const std::uint32_t limit = negative ? 2147483648u : 2147483647u;
    for (; pos < text.size(); ++pos) {
      const char c = text[pos];
      if (c < '0' || c > '9') return std::nullopt;
      const std::uint32_t digit = static_cast<std::uint32_t>(c - '0');
      if (value > (limit - digit) / 10) return std::nullopt;
      value = value * 10 + digit;
    }
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

bool IsIntegerText(std::string_view text) {
  return IntegerTextValue(text).has_value();
}

}  // namespace zelvora
