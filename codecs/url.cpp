// URL percent-encoding of bytes, and the UTF-8 form of the pane code page text.

#include <array>
#include <optional>

#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"

namespace zelvora {
namespace {

// The bytes URLEncode writes as they are: "*", ".", "0"-"9", "@", "A"-"Z", "a"-"z".
constexpr std::array<bool, 256> kUnescaped = [] {
  std::array<bool, 256> table{};
  for (int b = '0'; b <= '9'; ++b) table[b] = true;
  for (int b = 'A'; b <= 'Z'; ++b) table[b] = true;
  for (int b = 'a'; b <= 'z'; ++b) table[b] = true;
  table['*'] = table['.'] = table['@'] = true;
  return table;
}();

constexpr std::string_view kUpperHex = "0123456789ABCDEF";

// The value of a hexadecimal digit of either case, or -1.
int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isContinuation(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

// UTF-8 to UTF-16 code units, each sequence of one, two or three bytes giving one unit; no
// result when a sequence is cut short or lacks a continuation byte.
std::optional<std::u16string> utf8ToUnits(std::string_view bytes) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::u16string units;
  units.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned first = byte(i);
    if (first < 0x80) {
      units += static_cast<char16_t>(first);
      i += 1;
    } else if ((first & 0x20) != 0) {  // 1x1xxxxx: three bytes, 4 + 6 + 6 bits
      if (i + 2 >= bytes.size() || !isContinuation(byte(i + 1)) || !isContinuation(byte(i + 2))) {
        return std::nullopt;
      }
      units += static_cast<char16_t>((first & 0x0F) << 12 | (byte(i + 1) & 0x3Fu) << 6 |
                                     (byte(i + 2) & 0x3Fu));
      i += 3;
    } else {  // 1x0xxxxx: two bytes, 5 + 6 bits
      if (i + 1 >= bytes.size() || !isContinuation(byte(i + 1))) return std::nullopt;
      units += static_cast<char16_t>((first & 0x1F) << 6 | (byte(i + 1) & 0x3Fu));
      i += 2;
    }
  }
  return units;
}

}  // namespace

std::string URLEncode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (kUnescaped[b]) {
      result += c;
    } else if (b == ' ') {
      result += '+';
    } else {
      result += '%';
      result += kUpperHex[b >> 4];
      result += kUpperHex[b & 0x0F];
    }
  }
  return result;
}

std::string URLDecode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 < text.size()) {
        const int high = hexValue(static_cast<unsigned char>(text[i + 1]));
        const int low = hexValue(static_cast<unsigned char>(text[i + 2]));
        if (high >= 0 && low >= 0) result += static_cast<char>(high << 4 | low);
      }
      i += 3;  // the two positions after "%" are passed over whatever they hold
    } else {
      result += c == '+' ? ' ' : c;
      i += 1;
    }
  }
  return result;
}

std::string CodePageToUtf8(std::string_view text) {
  if (text.empty()) return {};
  std::string result;
  for (const char16_t unit : CodePageToUtf16(text)) {
    const unsigned u = unit;
    if (u < 0x80) {
      result += static_cast<char>(u);
    } else if (u < 0x800) {
      result += static_cast<char>(0xC0 | u >> 6);
      result += static_cast<char>(0x80 | (u & 0x3F));
    } else {  // surrogate units too: three bytes each
      result += static_cast<char>(0xE0 | u >> 12);
      result += static_cast<char>(0x80 | (u >> 6 & 0x3F));
      result += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return result;
}

std::string Utf8ToCodePage(std::string_view bytes) {
  if (bytes.empty()) return {};
  const std::optional<std::u16string> units = utf8ToUnits(bytes);
  return units ? Utf16ToCodePage(*units) : std::string();
}

}  // namespace zelvora
