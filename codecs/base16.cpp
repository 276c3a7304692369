// Base16 (two digits "A"-"P" per byte) and Base8 (eight digits "A"-"H" per three bytes).

#include <algorithm>

#include "codecs/ConvBaseX.h"
#include "codecs/check_kernels.h"
#include "codecs/hex_kernels.h"

namespace zelvora {
namespace {

char digit(unsigned value) {
  return BaseXAlphabet[value];
}

unsigned char byteAt(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// The value of the character at i in BaseXValueTable ("=" is 64).
unsigned valueAt(std::string_view text, std::size_t i) {
  return BaseXValue(byteAt(text, i));
}

}  // namespace

std::string Base16Encode(std::string_view text) {
  std::string result;
  result.reserve(2 * text.size());
  hex::AppendBase16Digits(result, text);
  return result;
}

std::string Base16Decode(std::string_view text) {
  std::string storage;
  const std::string_view digits = checks::WithoutSpaces(text, storage);
  std::string result;
  result.reserve(digits.size() / 2);
  hex::AppendBase16Bytes(result, digits);
  return result;
}

// Three bytes b1 b2 b3 as eight 3-bit digits:
//   b1: 76543210  b2: 76543210  b3: 76543210
//       aaabbbcc      cdddeeef      ffggghhh
std::string Base8Encode(std::string_view text) {
  std::string result;
  result.reserve((text.size() + 2) / 3 * 8);
  for (std::size_t i = 0; i < text.size(); i += 3) {
    const unsigned b1 = byteAt(text, i);
    result += digit(b1 >> 5);
    result += digit((b1 >> 2) & 7);
    if (i + 1 == text.size()) {
      result += digit((b1 & 3) << 1);
      result += "=====";
      break;
    }
    const unsigned b2 = byteAt(text, i + 1);
    result += digit(((b1 & 3) << 1) + (b2 >> 7));
    result += digit((b2 >> 4) & 7);
    result += digit((b2 >> 1) & 7);
    if (i + 2 == text.size()) {
      result += digit((b2 & 1) << 2);
      result += "==";
      break;
    }
    const unsigned b3 = byteAt(text, i + 2);
    result += digit(((b2 & 1) << 2) + (b3 >> 6));
    result += digit((b3 >> 3) & 7);
    result += digit(b3 & 7);
  }
  return result;
}

std::string Base8Decode(std::string_view text) {
  const std::string digits = RemoveSpaces(text);
  std::string result;
  result.reserve(digits.size() / 8 * 3 + 2);
  for (std::size_t g = 0; g < digits.size(); g += 8) {
    // Characters of this group present in the text; a byte is written only when every
    // character that carries its bits is there.
    const std::size_t count = std::min<std::size_t>(8, digits.size() - g);
    auto x = [&](std::size_t n) { return valueAt(digits, g + n - 1); };
    auto isPad = [&](std::size_t n) { return count >= n && digits[g + n - 1] == '='; };

    if (count < 3) break;
    result += static_cast<char>((x(1) & 7) << 5 | (x(2) & 7) << 2 | (x(3) & 6) >> 1);
    if (isPad(4) || count < 6) continue;
    result +=
        static_cast<char>((x(3) & 1) << 7 | (x(4) & 7) << 4 | (x(5) & 7) << 1 | (x(6) & 4) >> 2);
    if (isPad(7) || count < 8) continue;
    result += static_cast<char>((x(6) & 3) << 6 | (x(7) & 7) << 3 | (x(8) & 7));
  }
  return result;
}

}  // namespace zelvora
