// The Base64 family: padded standard Base64, the caller's-alphabet codec behind the MIME and XX
// commands, and the unpadded codec of the RC4 commands.

#include <algorithm>
#include <array>

#include "codecs/Base64Kernels.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "codecs/Progress.h"

namespace zelvora {
namespace {

constexpr std::string_view kStandardAlphabet = BaseXAlphabet.substr(0, 64);
constexpr std::string_view kXXAlphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr unsigned char kPad = 64;  // the value of "=" in BaseXValueTable

char digit(unsigned value) {
  return BaseXAlphabet[value];
}

void requireAlphabet(std::string_view alphabet) {
  if (alphabet.size() != 64) throw Error("Alphabet must contain 64 characters.");
}

// One group of the table-driven decoder from its four values: "=" (64) in the third position
// ends the group after one byte, in the fourth after two; in the first two it reads as 0.
void appendDecodedGroup(std::string& result, unsigned w, unsigned x, unsigned y, unsigned z) {
  result += static_cast<char>((w & 0x3F) << 2 | (x & 0x30) >> 4);
  if (y != kPad) {
    result += static_cast<char>((x & 0x0F) << 4 | (y & 0x3C) >> 2);
    if (z != kPad) result += static_cast<char>((y & 3) << 6 | (z & 0x3F));
  }
}

}  // namespace

std::string base64::ExactBase64Encode(std::string_view text) {
  std::string result;
  result.reserve((text.size() + 2) / 3 * 4);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; i += 3) {
    const unsigned b1 = bytes[i];
    result += digit(b1 >> 2);
    if (i + 1 == n) {
      result += digit((b1 & 3) << 4);
      result += "==";
      break;
    }
    const unsigned b2 = bytes[i + 1];
    result += digit((b1 & 3) << 4 | b2 >> 4);
    if (i + 2 == n) {
      result += digit((b2 & 0x0F) << 2);
      result += '=';
      break;
    }
    const unsigned b3 = bytes[i + 2];
    result += digit((b2 & 0x0F) << 2 | b3 >> 6);
    result += digit(b3 & 0x3F);
  }
  return result;
}

std::string base64::ExactBase64Decode(std::string_view text) {
  const std::string s = RemoveSpaces(text);
  const std::size_t length = s.size();
  // Positions past the end read as a character outside the alphabet, like any byte that is none.
  auto value = [&](std::size_t position) -> unsigned {
    return position < length ? BaseXValue(static_cast<unsigned char>(s[position])) : 255u;
  };
  std::string result;
  result.reserve(length / 4 * 3 + 3);
  std::size_t i = 0;
  while (i < length) {
    if (s[i] == '\n' || s[i] == '\r') {
      ++i;
      continue;
    }
    appendDecodedGroup(result, value(i), value(i + 1), value(i + 2), value(i + 3));
    i += 4;
  }
  return result;
}

std::string CustomBase64Encode(std::string_view text, std::string_view alphabet, bool pad,
                               int blockSize, char padChar) {
  requireAlphabet(alphabet);
  const std::size_t n = text.size();
  if (n == 0) return {};
  const std::size_t remainder = n % 3;
  const std::size_t unpadded = 4 * (n / 3) + (remainder == 1 ? 2 : remainder == 2 ? 3 : 0);
  std::size_t padCount = 0;
  if (pad && blockSize > 1) {
    const std::size_t block = static_cast<std::size_t>(blockSize);
    padCount = unpadded % block == 0 ? 0 : block - unpadded % block;
  }
  std::string result(unpadded + padCount, padChar);
  std::size_t out = 0;
  unsigned carry = 0;
  ProgressMeter meter(n);
  for (std::size_t k = 0; k < n; ++k) {
    meter.at(k);
    const unsigned b = static_cast<unsigned char>(text[k]);
    switch (k % 3) {
      case 0:
        result[out++] = alphabet[b >> 2];
        carry = (b & 3) << 4;
        break;
      case 1:
        result[out++] = alphabet[carry | b >> 4];
        carry = (b & 0x0F) << 2;
        break;
      default:
        result[out++] = alphabet[carry | b >> 6];
        result[out++] = alphabet[b & 0x3F];
        break;
    }
  }
  if (remainder != 0) result[out++] = alphabet[carry];
  meter.finish();
  return result;
}

std::string CustomBase64Decode(std::string_view text, std::string_view alphabet,
                               const std::bitset<256>& padSet) {
  requireAlphabet(alphabet);
  std::size_t trailingPads = 0;
  if (padSet.any()) {
    while (trailingPads < text.size() &&
           padSet.test(static_cast<unsigned char>(text[text.size() - 1 - trailingPads]))) {
      ++trailingPads;
    }
  }
  const std::size_t n = text.size() - trailingPads;
  if (n == 0) return {};

  // Every character outside the alphabet reads as 0; a character standing twice keeps its later
  // position.
  std::array<unsigned char, 256> table{};
  for (unsigned j = 0; j < 64; ++j) {
    table[static_cast<unsigned char>(alphabet[j])] = static_cast<unsigned char>(j);
  }

  std::string result;
  result.reserve(3 * n / 4 + 1);
  std::array<unsigned, 3> pending{};
  unsigned phase = 0;
  ProgressMeter meter(text.size());
  for (std::size_t k = 0; k < n; ++k) {
    meter.at(k);
    const unsigned v = table[static_cast<unsigned char>(text[k])];
    switch (phase) {
      case 0:
        pending[0] = (v << 2) & 0xFF;
        break;
      case 1:
        result += static_cast<char>(pending[0] | v >> 4);
        pending[1] = (v << 4) & 0xFF;
        break;
      case 2:
        result += static_cast<char>(pending[1] | v >> 2);
        pending[2] = (v << 6) & 0xFF;
        break;
      default:
        result += static_cast<char>(pending[2] | v);
        break;
    }
    phase = (phase + 1) % 4;
  }
  // An unpadded short final group keeps its leftover bits only when they are not all zero.
  if (phase != 0 && trailingPads == 0 && pending[phase - 1] != 0) {
    result += static_cast<char>(pending[phase - 1]);
  }
  meter.finish();
  return result;
}

// The caller's-alphabet encoder with the standard alphabet, "=" and blocks of four: exactly
// Base64Encode.
std::string MimeEncode(std::string_view text) {
  return Base64Encode(text);
}

std::string base64::ExactMimeDecode(std::string_view text) {
  std::bitset<256> pads;
  pads.set('=');
  return CustomBase64Decode(text, kStandardAlphabet, pads);
}

std::string base64::ExactXXDecode(std::string_view text) {
  return CustomBase64Decode(text, kXXAlphabet, {});
}

std::string base64::ExactRawBase64Encode(const unsigned char* data, std::size_t count) {
  std::string result;
  result.reserve((count * 4 + 2) / 3);
  unsigned accumulator = 0;
  unsigned bits = 0;
  for (std::size_t k = 0; k < count; ++k) {
    accumulator = accumulator << 8 | data[k];
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      result += digit(accumulator >> bits);
      accumulator &= (1u << bits) - 1;
    }
  }
  if (bits > 0) result += digit(accumulator << (6 - bits));
  return result;
}

std::string base64::ExactRawBase64Decode(std::string_view text, std::size_t count) {
  if (count > text.size()) count = text.size();
  std::string result;
  result.reserve(count * 6 / 8);
  unsigned accumulator = 0;
  unsigned bits = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const int index = AlphabetIndex(static_cast<unsigned char>(text[k]));
    if (index < 0) return {};
    accumulator = accumulator * 64 + static_cast<unsigned>(index);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      result += static_cast<char>((accumulator >> bits) & 0xFF);
      accumulator &= (1u << bits) - 1;
    }
  }
  return result;
}

// The routines: whole groups through the kernels, and every other step as above.

std::string Base64Encode(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t whole = text.size() / 3 * 3;
  std::string result;
  result.reserve((text.size() + 2) / 3 * 4);
  ProgressMeter meter(text.size());
  meter.blocks(whole, 3, [&](std::size_t from, std::size_t to) {
    base64::AppendGroups(result, bytes + from, to - from);
  });
  // The final one or two bytes with their pads.
  if (whole < text.size()) result += base64::ExactBase64Encode(text.substr(whole));
  meter.finish();
  return result;
}

std::string RawBase64Encode(const unsigned char* data, std::size_t count) {
  const std::size_t whole = count / 3 * 3;
  std::string result;
  result.reserve((count * 4 + 2) / 3);
  ProgressMeter meter(count);
  meter.blocks(whole, 3, [&](std::size_t from, std::size_t to) {
    base64::AppendGroups(result, data + from, to - from);
  });
  // At a group boundary the accumulator holds no bits, so the tail encodes on its own.
  if (whole < count) result += base64::ExactRawBase64Encode(data + whole, count - whole);
  meter.finish();
  return result;
}

// The exact loop, with each run of groups of four digits decoded by the kernel. Such a group
// starts where the loop would take a group (not at a line break) and decodes to the same three
// bytes; everything else (a line break, "=", a character outside the alphabet, a short final
// group) takes the exact step.
std::string Base64Decode(std::string_view text) {
  // Spaces are looked for only where the kernel stops: the groups before hold none, so removing
  // the spaces of the rest is removing those of the whole text.
  std::string spaceless;
  bool spacesRemoved = false;
  std::size_t length = text.size();
  auto value = [&](std::size_t position) -> unsigned {
    return position < length ? BaseXValue(static_cast<unsigned char>(text[position])) : 255u;
  };
  std::string result;
  result.reserve(length / 4 * 3 + 3);
  // The kernel takes a block at a time. Progress counts what is left of the text from its end.
  const std::size_t total = text.size();
  ProgressMeter meter(total);
  std::size_t i = 0;
  while (i < length) {
    meter.at(total - (length - i));
    const std::size_t window = std::min(kProgressBlock, length - i);
    const std::size_t taken = base64::AppendDigitGroups(result, text.substr(i, window), true);
    i += taken;
    if (i >= length) break;
    // Stopped for want of characters at the block's end: the next block goes on from there.
    if (taken > 0 && window - taken < 4) continue;
    if (!spacesRemoved) {
      spacesRemoved = true;
      if (text.find(' ', i) != std::string_view::npos) {
        spaceless = RemoveSpaces(text.substr(i));
        text = spaceless;
        length = text.size();
        i = 0;
        continue;
      }
    }
    if (text[i] == '\n' || text[i] == '\r') {
      ++i;
      continue;
    }
    appendDecodedGroup(result, value(i), value(i + 1), value(i + 2), value(i + 3));
    i += 4;
  }
  meter.finish();
  return result;
}

namespace {

// kXXValue[c]: the value of c among the XX digits, 0 for every other character.
constexpr std::array<unsigned char, 256> kXXValue = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned v = 0; v < 64; ++v) table[static_cast<unsigned char>(kXXAlphabet[v])] = v;
  return table;
}();

// The caller's-alphabet decoder where every character takes a position: the whole groups before
// the trailing pads decode by the kernel, each character outside the digits reading as 0; the
// last zero to three characters follow the exact steps of the final group.
template <typename Value>
std::string decodeReadingOthersAsZero(std::string_view text, std::size_t trailingPads,
                                      base64::Digits digits, Value value) {
  const std::size_t n = text.size() - trailingPads;
  if (n == 0) return {};
  std::string result;
  result.reserve(3 * n / 4 + 1);
  const std::size_t whole = n / 4 * 4;
  ProgressMeter meter(text.size());
  meter.blocks(whole, 4, [&](std::size_t from, std::size_t to) {
    base64::AppendGroupsReadingOthersAsZero(result, text.substr(from, to - from), digits);
  });
  // A short final group: its whole bytes, then the pending one when nothing was dropped and its
  // bits are not all zero.
  const std::size_t phase = n - whole;
  const std::size_t i = whole;
  unsigned pending = 0;
  if (phase >= 1) pending = (value(text[i]) << 2) & 0xFF;
  if (phase >= 2) {
    result += static_cast<char>(pending | value(text[i + 1]) >> 4);
    pending = (value(text[i + 1]) << 4) & 0xFF;
  }
  if (phase >= 3) {
    result += static_cast<char>(pending | value(text[i + 2]) >> 2);
    pending = (value(text[i + 2]) << 6) & 0xFF;
  }
  if (phase != 0 && trailingPads == 0 && pending != 0) result += static_cast<char>(pending);
  meter.finish();
  return result;
}

}  // namespace

// The caller's-alphabet decoder with the standard alphabet and "=" as the pad.
std::string MimeDecode(std::string_view text) {
  std::size_t trailingPads = 0;
  while (trailingPads < text.size() && text[text.size() - 1 - trailingPads] == '=') {
    ++trailingPads;
  }
  return decodeReadingOthersAsZero(text, trailingPads, base64::Digits::standard, [](char c) {
    const unsigned v = BaseXValue(static_cast<unsigned char>(c));
    return v < 64 ? v : 0u;
  });
}

// The caller's-alphabet decoder with the XX alphabet and no pad.
std::string XXDecode(std::string_view text) {
  return decodeReadingOthersAsZero(text, 0, base64::Digits::xx, [](char c) -> unsigned {
    return kXXValue[static_cast<unsigned char>(c)];
  });
}

// Whole groups of four digits hold 24 bits, three whole bytes, so they decode by the kernel; a
// text with "=" or a character outside the alphabet among them takes the exact steps, and so
// does the tail of one to three characters.
std::string RawBase64Decode(std::string_view text, std::size_t count) {
  if (count > text.size()) count = text.size();
  const std::size_t whole = count / 4 * 4;
  std::string result;
  result.reserve(count * 6 / 8);
  ProgressMeter meter(count);
  bool clean = true;
  meter.blocks(whole, 4, [&](std::size_t from, std::size_t to) {
    if (clean) {
      clean = base64::AppendDigitGroups(result, text.substr(from, to - from), false) == to - from;
    }
  });
  if (!clean) return base64::ExactRawBase64Decode(text, count);
  const std::string_view tail = text.substr(whole, count - whole);
  for (const char c : tail) {
    if (AlphabetIndex(static_cast<unsigned char>(c)) < 0) return {};
  }
  result += base64::ExactRawBase64Decode(tail, tail.size());
  meter.finish();
  return result;
}

}  // namespace zelvora
