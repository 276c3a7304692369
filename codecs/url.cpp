// URL percent-encoding of bytes, and the UTF-8 form of the pane code page text.

#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"
#include "codecs/ascii_kernels.h"
#include "codecs/url_kernels.h"

namespace zelvora {
namespace {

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
    if (first < 0x80) {  // a run of single bytes, copied a block at a time
      const std::size_t run = ascii::AsciiRunLength(bytes.substr(i));
      ascii::AppendWidened(units, bytes.substr(i, run));
      i += run;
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

// Results are built in a small buffer and appended, so the result string is written once.
constexpr std::size_t kChunk = 2048;

}  // namespace

std::string URLEncode(std::string_view text) {
  std::string result;
  result.reserve(url::EncodedLength(text));
  url::AppendEncoded(result, text);
  return result;
}

std::string URLDecode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  url::AppendDecoded(result, text);
  return result;
}

std::string CodePageToUtf8(std::string_view text) {
  if (text.empty()) return {};
  const std::u16string units = CodePageToUtf16(text);
  const std::u16string_view all(units);
  std::string result;
  result.reserve(units.size());
  char buffer[3 * kChunk];
  for (std::size_t i = 0; i < all.size();) {
    // A run of units below 0x80 is copied a block at a time; the units up to the next such run
    // are encoded into the buffer.
    const std::size_t run = ascii::AsciiRunLength(all.substr(i));
    ascii::AppendNarrowed(result, all.substr(i, run));
    i += run;
    char* out = buffer;
    for (std::size_t k = 0; k < kChunk && i < all.size() && all[i] >= 0x80; ++k, ++i) {
      const unsigned u = all[i];
      if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | u >> 6);
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        out += 2;
      } else {  // surrogate units too: three bytes each
        out[0] = static_cast<char>(0xE0 | u >> 12);
        out[1] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (u & 0x3F));
        out += 3;
      }
    }
    result.append(buffer, static_cast<std::size_t>(out - buffer));
  }
  return result;
}

std::string Utf8ToCodePage(std::string_view bytes) {
  if (bytes.empty()) return {};
  const std::optional<std::u16string> units = utf8ToUnits(bytes);
  return units ? Utf16ToCodePage(*units) : std::string();
}

}  // namespace zelvora
