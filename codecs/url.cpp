// URL percent-encoding of bytes, and the UTF-8 form of the pane code page text.

#include <array>
#include <cstring>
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
constexpr int hexValue(unsigned char c) {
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

// The escape table: for each byte, the one to three characters URLEncode writes and their
// count, four bytes per entry so one copy writes any of them.
struct Escape {
  char characters[3];
  unsigned char length;
};
constexpr std::array<Escape, 256> kEscapes = [] {
  std::array<Escape, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    if (kUnescaped[b]) {
      table[b] = {{static_cast<char>(b), 0, 0}, 1};
    } else if (b == ' ') {
      table[b] = {{'+', 0, 0}, 1};
    } else {
      table[b] = {{'%', kUpperHex[b >> 4], kUpperHex[b & 0x0F]}, 3};
    }
  }
  return table;
}();
static_assert(sizeof(Escape) == 4);

// kHexValues[c]: 0-15 for a hexadecimal digit of either case, 16 for every other byte.
constexpr std::array<unsigned char, 256> kHexValues = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    const int v = hexValue(static_cast<unsigned char>(c));
    table[c] = static_cast<unsigned char>(v < 0 ? 16 : v);
  }
  return table;
}();

// kLiterals[c]: what a byte other than "%" decodes to ("+" a space, every other byte itself).
constexpr std::array<unsigned char, 256> kLiterals = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c == '+' ? ' ' : c);
  return table;
}();

// Results are built in a small buffer and appended, so the result string is written once.
constexpr std::size_t kChunk = 2048;

}  // namespace

std::string URLEncode(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::string result;
  result.reserve(text.size());
  char buffer[3 * kChunk + 1];
  for (std::size_t i = 0; i < text.size(); i += kChunk) {
    const std::size_t n = std::min(kChunk, text.size() - i);
    char* out = buffer;
    for (std::size_t k = 0; k < n; ++k) {
      const Escape& e = kEscapes[p[i + k]];
      std::memcpy(out, &e, 4);
      out += e.length;
    }
    result.append(buffer, static_cast<std::size_t>(out - buffer));
  }
  return result;
}

std::string URLDecode(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::string result;
  result.reserve(n);
  char buffer[kChunk];
  std::size_t i = 0;
  // While two positions follow, a "%" is read without a branch on what follows it: the byte it
  // spells is written, and kept only when both are hexadecimal digits.
  while (i + 2 < n) {
    std::size_t o = 0;
    for (; o < kChunk && i + 2 < n;) {
      const unsigned c = p[i];
      const unsigned high = kHexValues[p[i + 1]];
      const unsigned low = kHexValues[p[i + 2]];
      const bool escape = c == '%';
      buffer[o] = static_cast<char>(escape ? (high << 4 | low) : kLiterals[c]);
      o += escape ? ((high | low) < 16) : 1;
      i += escape ? 3 : 1;
    }
    result.append(buffer, o);
  }
  // The last one or two positions: a "%" there has not two positions after it and yields nothing.
  for (; i < n; ++i) {
    if (p[i] == '%') break;
    result += static_cast<char>(kLiterals[p[i]]);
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
