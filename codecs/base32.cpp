// Base32: eight digits of BaseXAlphabet's first 32 ("A"-"Z", "a"-"f") per five bytes.

#include <algorithm>

#include "codecs/ConvBaseX.h"
#include "codecs/base32_kernels.h"
#include "codecs/digit_groups.h"

namespace zelvora {

// Five bytes b1..b5 as eight 5-bit digits, most significant bit first:
//   b1: aaaaabbb  b2: bbcccccd  b3: ddddeeee  b4: efffffgg  b5: ggghhhhh
std::string base32::ExactBase32Encode(std::string_view text) {
  auto digit = [](unsigned value) { return BaseXAlphabet[value]; };
  auto byte = [&](std::size_t i) -> unsigned { return static_cast<unsigned char>(text[i]); };
  std::string result;
  result.reserve((text.size() + 4) / 5 * 8);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    const std::size_t left = text.size() - i;
    const unsigned b1 = byte(i);
    result += digit(b1 >> 3);
    if (left == 1) {
      result += digit((b1 & 7) << 2);
      result += "======";
      break;
    }
    const unsigned b2 = byte(i + 1);
    result += digit(((b1 & 7) << 2) + (b2 >> 6));
    result += digit((b2 >> 1) & 0x1F);
    if (left == 2) {
      result += digit((b2 & 1) << 4);
      result += "====";
      break;
    }
    const unsigned b3 = byte(i + 2);
    result += digit(((b2 & 1) << 4) + (b3 >> 4));
    if (left == 3) {
      result += digit((b3 & 0x0F) << 1);
      result += "===";
      break;
    }
    const unsigned b4 = byte(i + 3);
    result += digit(((b3 & 0x0F) << 1) + (b4 >> 7));
    result += digit((b4 >> 2) & 0x1F);
    if (left == 4) {
      result += digit((b4 & 3) << 3);
      result += "=";
      break;
    }
    const unsigned b5 = byte(i + 4);
    result += digit(((b4 & 3) << 3) + (b5 >> 5));
    result += digit(b5 & 0x1F);
  }
  return result;
}

std::string base32::ExactBase32Decode(std::string_view text) {
  const std::string digits = RemoveSpaces(text);
  std::string result;
  result.reserve(digits.size() / 8 * 5 + 4);
  for (std::size_t g = 0; g < digits.size(); g += 8) {
    // Characters of this group present in the text; a byte is written only when every
    // character that carries its bits is there.
    const std::size_t count = std::min<std::size_t>(8, digits.size() - g);
    auto x = [&](std::size_t n) -> unsigned {
      return BaseXValue(static_cast<unsigned char>(digits[g + n - 1]));
    };
    auto isPad = [&](std::size_t n) { return count >= n && digits[g + n - 1] == '='; };

    if (count < 2) break;
    result += static_cast<char>((x(1) & 0x1F) << 3 | (x(2) & 0x1C) >> 2);
    if (isPad(3) || count < 4) continue;
    result += static_cast<char>((x(2) & 3) << 6 | (x(3) & 0x1F) << 1 | (x(4) & 0x10) >> 4);
    if (isPad(5) || count < 5) continue;
    result += static_cast<char>((x(4) & 0x0F) << 4 | (x(5) & 0x1E) >> 1);
    if (isPad(6) || count < 7) continue;
    result += static_cast<char>((x(5) & 1) << 7 | (x(6) & 0x1F) << 2 | (x(7) & 0x18) >> 3);
    if (isPad(8) || count < 8) continue;
    result += static_cast<char>((x(7) & 7) << 5 | (x(8) & 0x1F));
  }
  return result;
}

// Whole groups through the kernel; the final one to four bytes with their pads by the exact
// steps.
std::string Base32Encode(std::string_view text) {
  return EncodeDigitGroups<5, base32::AppendGroups, base32::ExactBase32Encode>(text);
}

// Each group of eight decodes on its own: the whole groups through the kernel, a short final
// group by the exact steps.
std::string Base32Decode(std::string_view text) {
  return DecodeDigitGroups<5, base32::AppendGroupBytes, base32::ExactBase32Decode>(text);
}

}  // namespace zelvora
