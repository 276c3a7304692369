// Base64 kernels: whole groups of three bytes and four digits, by tables on any CPU and by AVX2.
//
// Bit layout of a group: bytes aaaaaabb bbbbcccc ccdddddd become the digits of a, b, c, d.

#include "codecs/Base64Kernels.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "codecs/ConvBaseX.h"
#include "codecs/KernelParts.h"
#include "codecs/Kernels.h"

#ifdef ZELVORA_X86_KERNELS
#include <immintrin.h>

#include "codecs/SixBitAvx2.h"
#endif

namespace zelvora::base64 {
namespace {

constexpr std::string_view kDigits = BaseXAlphabet.substr(0, 64);
constexpr std::string_view kXXDigits =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// kPairs[v]: the two digits of the twelve bits v, the first in the low byte (the lower address).
constexpr std::array<std::uint16_t, 4096> kPairs = [] {
  std::array<std::uint16_t, 4096> pairs{};
  for (unsigned v = 0; v < 4096; ++v) {
    pairs[v] = static_cast<std::uint16_t>(static_cast<unsigned char>(kDigits[v >> 6]) |
                                          static_cast<unsigned char>(kDigits[v & 63]) << 8);
  }
  return pairs;
}();

// placed[k][c]: the value of digit c placed as the k-th digit of a group's 24 bits (k = 0: bits
// 18-23, ..., k = 3: bits 0-5), and `other` for every character that is no digit.
using PlacedValues = std::array<std::array<std::uint32_t, 256>, 4>;
constexpr PlacedValues placedValues(std::string_view digits, std::uint32_t other) {
  PlacedValues tables{};
  for (auto& table : tables) table.fill(other);
  for (unsigned v = 0; v < 64; ++v) {
    const auto c = static_cast<unsigned char>(digits[v]);
    for (unsigned k = 0; k < 4; ++k) tables[k][c] = v << (18 - 6 * k);
  }
  return tables;
}

// kNotDigit marks a character that is no digit: a group holds four digits exactly when the OR
// of its four entries is below it.
constexpr std::uint32_t kNotDigit = 1u << 24;
constexpr PlacedValues kDecode = placedValues(kDigits, kNotDigit);
constexpr PlacedValues kMimeValues = placedValues(kDigits, 0);
constexpr PlacedValues kXXValues = placedValues(kXXDigits, 0);

// The encoding buffer: 3072 bytes in, 4096 digits out per append.
constexpr std::size_t kEncodeChunk = 3072;
// The decoding buffer: 4096 digits in, 3072 bytes out per append; the AVX2 steps store 32
// bytes for their 24.
constexpr std::size_t kDecodeChunk = 4096;
constexpr std::size_t kDecodeSlack = 8;

bool isLineBreak(unsigned char c) {
  return c == '\r' || c == '\n';
}

void storeGroup(char* out, std::uint32_t v) {
  out[0] = static_cast<char>(v >> 16);
  out[1] = static_cast<char>(v >> 8);
  out[2] = static_cast<char>(v);
}

// Encodes whole groups; returns the number of digits written.
std::size_t encodePortable(char* out, const unsigned char* p, std::size_t count, std::size_t) {
  char* const start = out;
  for (std::size_t i = 0; i < count; i += 3) {
    const std::uint32_t v = std::uint32_t{p[i]} << 16 | std::uint32_t{p[i + 1]} << 8 | p[i + 2];
    const std::uint32_t four = kPairs[v >> 12] | std::uint32_t{kPairs[v & 0xFFF]} << 16;
    std::memcpy(out, &four, 4);
    out += 4;
  }
  return static_cast<std::size_t>(out - start);
}

// Decodes whole groups of digits from the start, passing over line breaks where a group would
// begin when asked to; stops before the first group that is not four digits. Returns the
// characters consumed; *written receives the bytes written.
std::size_t decodePortable(char* out, const char* text, std::size_t length, std::size_t* written,
                           bool skipLineBreaks) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  char* const start = out;
  while (i + 4 <= length) {
    const std::uint32_t v =
        kDecode[0][p[i]] | kDecode[1][p[i + 1]] | kDecode[2][p[i + 2]] | kDecode[3][p[i + 3]];
    if (v < kNotDigit) {
      storeGroup(out, v);
      out += 3;
      i += 4;
    } else if (skipLineBreaks && isLineBreak(p[i])) {
      ++i;
    } else {
      break;
    }
  }
  if (skipLineBreaks && i + 4 > length) {
    while (i < length && isLineBreak(p[i])) ++i;
  }
  *written = static_cast<std::size_t>(out - start);
  return i;
}

void decodeZeroingPortable(char* out, const char* text, std::size_t length, Digits digits) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const PlacedValues& t = digits == Digits::standard ? kMimeValues : kXXValues;
  for (std::size_t i = 0; i < length; i += 4) {
    storeGroup(out, t[0][p[i]] | t[1][p[i + 1]] | t[2][p[i + 2]] | t[3][p[i + 3]]);
    out += 3;
  }
}

#ifdef ZELVORA_X86_KERNELS

#define ZELVORA_AVX2 __attribute__((target("avx2")))

// 24 bytes per step, spread to 32 six-bit values. A digit is its value plus an offset that
// depends on the range the value lies in: 0-25 "A", 26-51 "a" - 26, 52-61 "0" - 52, 62 "+" - 62,
// 63 "/" - 63.
ZELVORA_AVX2 std::size_t encodeAvx2(char* out, const unsigned char* p, std::size_t count,
                                    std::size_t readable) {
  const __m256i offsets =
      _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                       '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
                       'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                       '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  std::size_t i = 0;
  char* const start = out;
  for (; i + 24 <= count && i + 28 <= readable; i += 24) {
    const __m256i values = six_bit::SpreadValues(p + i);
    // 0 for 0-51, 1-12 for 52-63, then 13 for 0-25: the index of each value's offset.
    __m256i range = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
    const __m256i belowA = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), values);
    range = _mm256_or_si256(range, _mm256_and_si256(belowA, _mm256_set1_epi8(13)));
    const __m256i digits = _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), digits);
    out += 32;
  }
  out += encodePortable(out, p + i, count - i, 0);
  return static_cast<std::size_t>(out - start);
}

// The standard digits of 32 characters: each is checked by two table lookups on its high and
// low four bits (a character is a digit exactly when the two entries share no bit; *others
// receives the lanes where they do), and turned into its value by an offset chosen by its high
// four bits ("/" has its own).
ZELVORA_AVX2 __m256i standardValues(__m256i in, __m256i* others) {
  const __m256i lowBits =
      _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B,
                       0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                       0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i highBits =
      _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  // Offsets by high four bits: 2 -> "+" (43) to 62, 3 -> digits to 52-61, 4-5 -> "A"-"Z" to
  // 0-25, 6-7 -> "a"-"z" to 26-51; index 1 (high bits 2, plus the -1 of a "/") takes "/" to 63.
  const __m256i offsets =
      _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65,
                       -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(in, 4), nibble);
  const __m256i low = _mm256_and_si256(in, nibble);
  *others =
      _mm256_and_si256(_mm256_shuffle_epi8(lowBits, low), _mm256_shuffle_epi8(highBits, high));
  const __m256i isSlash = _mm256_cmpeq_epi8(in, _mm256_set1_epi8('/'));
  return _mm256_add_epi8(in, _mm256_shuffle_epi8(offsets, _mm256_add_epi8(isSlash, high)));
}

// value + (c - first) where c lies in first .. first + count - 1, and 0 elsewhere.
ZELVORA_AVX2 __m256i rangeValues(__m256i in, char first, int count, int value) {
  const __m256i offset = _mm256_sub_epi8(in, _mm256_set1_epi8(first));
  const __m256i inside = _mm256_cmpeq_epi8(
      _mm256_min_epu8(offset, _mm256_set1_epi8(static_cast<char>(count - 1))), offset);
  return _mm256_and_si256(inside,
                          _mm256_add_epi8(offset, _mm256_set1_epi8(static_cast<char>(value))));
}

// The XX digits of 32 characters, by ranges: "-" 1, "0"-"9" 2-11, "A"-"Z" 12-37, "a"-"z"
// 38-63; "+" and every other character 0.
ZELVORA_AVX2 __m256i xxValues(__m256i in) {
  const __m256i minus =
      _mm256_and_si256(_mm256_cmpeq_epi8(in, _mm256_set1_epi8('-')), _mm256_set1_epi8(1));
  return _mm256_or_si256(_mm256_or_si256(rangeValues(in, '0', 10, 2), rangeValues(in, 'A', 26, 12)),
                         _mm256_or_si256(rangeValues(in, 'a', 26, 38), minus));
}

ZELVORA_AVX2 __m256i load256(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// 32 characters per step; a step that holds a character that is no digit yields the whole
// groups before it, and then, when that character begins a group and is a line break to pass
// over, the line breaks are passed over and the steps go on from the next character.
ZELVORA_AVX2 std::size_t decodeAvx2(char* out, const char* text, std::size_t length,
                                    std::size_t* written, bool skipLineBreaks) {
  std::size_t i = 0;
  char* const start = out;
  while (i + 32 <= length) {
    __m256i others;
    const __m256i values = standardValues(load256(text + i), &others);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), six_bit::PackValues(values));
    if (_mm256_testz_si256(others, others)) {
      out += 24;
      i += 32;
      continue;
    }
    const auto digits = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(others, _mm256_setzero_si256())));
    const unsigned first = static_cast<unsigned>(__builtin_ctz(~digits));
    out += first / 4 * 3;
    i += first / 4 * 4;
    if (!skipLineBreaks || first % 4 != 0 || !isLineBreak(static_cast<unsigned char>(text[i]))) {
      break;
    }
    while (i < length && isLineBreak(static_cast<unsigned char>(text[i]))) ++i;
  }
  std::size_t tail = 0;
  i += decodePortable(out, text + i, length - i, &tail, skipLineBreaks);
  *written = static_cast<std::size_t>(out - start) + tail;
  return i;
}

ZELVORA_AVX2 void decodeZeroingAvx2(char* out, const char* text, std::size_t length,
                                    Digits digits) {
  std::size_t i = 0;
  for (; i + 32 <= length; i += 32) {
    const __m256i in = load256(text + i);
    __m256i values;
    if (digits == Digits::standard) {
      __m256i others;
      values = standardValues(in, &others);
      values = _mm256_and_si256(values, _mm256_cmpeq_epi8(others, _mm256_setzero_si256()));
    } else {
      values = xxValues(in);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), six_bit::PackValues(values));
    out += 24;
  }
  decodeZeroingPortable(out, text + i, length - i, digits);
}

#endif  // ZELVORA_X86_KERNELS

struct Implementation {
  kernels::Kernel kernel;
  std::size_t (*encode)(char* out, const unsigned char* p, std::size_t count, std::size_t readable);
  std::size_t (*decode)(char* out, const char* text, std::size_t length, std::size_t* written,
                        bool skipLineBreaks);
  void (*decodeZeroing)(char* out, const char* text, std::size_t length, Digits digits);
};

constexpr std::array kImplementations = {
    Implementation{kernels::Kernel::portable, encodePortable, decodePortable,
                   decodeZeroingPortable},
#ifdef ZELVORA_X86_KERNELS
    Implementation{kernels::Kernel::avx2, encodeAvx2, decodeAvx2, decodeZeroingAvx2},
#endif
};

const Implementation& active() {
  return kernels::ActiveOf<kernels::Family::base64, kImplementations>();
}

}  // namespace

void AppendGroups(std::string& out, const unsigned char* data, std::size_t count) {
  AppendByChunks<kEncodeChunk, kEncodeChunk / 3 * 4>(out, data, count, active().encode);
}

std::size_t AppendDigitGroups(std::string& out, std::string_view text, bool skipLineBreaks) {
  const Implementation& kernel = active();
  char buffer[kDecodeChunk / 4 * 3 + kDecodeSlack];
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t chunk = std::min(kDecodeChunk, text.size() - i);
    std::size_t written = 0;
    const std::size_t consumed =
        kernel.decode(buffer, text.data() + i, chunk, &written, skipLineBreaks);
    out.append(buffer, written);
    i += consumed;
    // Go on only when the kernel stopped for want of characters at the end of a chunk that is
    // not the text's end.
    if (consumed == 0 || chunk - consumed >= 4 || i + (chunk - consumed) == text.size()) break;
  }
  return i;
}

void AppendGroupsReadingOthersAsZero(std::string& out, std::string_view text, Digits digits) {
  const auto decode = active().decodeZeroing;
  AppendByChunks<kDecodeChunk, kDecodeChunk / 4 * 3 + kDecodeSlack>(
      out, text.data(), text.size(), [&](char* buffer, const char* p, std::size_t n, std::size_t) {
        decode(buffer, p, n, digits);
        return n / 4 * 3;
      });
}

}  // namespace zelvora::base64
