// Base32 kernels: whole groups by tables on any CPU and by AVX2; and the exact steps, which take
// any length and write the pads of a short final group.
//
// Bit layout of a group: bytes b1..b5 as eight 5-bit digits a..h, most significant bit first,
//   b1: aaaaabbb  b2: bbcccccd  b3: ddddeeee  b4: efffffgg  b5: ggghhhhh
// A digit is "A" + v for v of 0-25 and "a" + v - 26 for 26-31.

#include "codecs/DigitGroups.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "codecs/ConvBaseX.h"
#include "codecs/KernelParts.h"
#include "codecs/Kernels.h"

#ifdef ZELVORA_X86_KERNELS
#include <immintrin.h>
#endif

namespace zelvora {
namespace {

constexpr std::size_t kGroupBytes = 5;

// kPairs[v]: the two digits of the ten bits v, the first in the low byte.
constexpr std::array<std::uint16_t, 1024> kPairs = [] {
  std::array<std::uint16_t, 1024> pairs{};
  for (unsigned v = 0; v < 1024; ++v) {
    pairs[v] = static_cast<std::uint16_t>(static_cast<unsigned char>(BaseXAlphabet[v >> 5]) |
                                          static_cast<unsigned char>(BaseXAlphabet[v & 31]) << 8);
  }
  return pairs;
}();

// kPlaced[k][c]: the five bits of c's BaseXValue placed as the k-th digit of a group's 40 bits
// (k = 0: bits 35-39, ..., k = 7: bits 0-4).
constexpr auto kPlaced = PlacedBaseXDigits<std::uint64_t, 5, 8>();

std::size_t encodePortable(char* out, const unsigned char* p, std::size_t count, std::size_t) {
  for (std::size_t i = 0; i < count; i += 5) {
    const std::uint64_t v = std::uint64_t{p[i]} << 32 | std::uint64_t{p[i + 1]} << 24 |
                            std::uint64_t{p[i + 2]} << 16 | std::uint64_t{p[i + 3]} << 8 | p[i + 4];
    const std::uint64_t eight = kPairs[v >> 30] | std::uint64_t{kPairs[v >> 20 & 1023]} << 16 |
                                std::uint64_t{kPairs[v >> 10 & 1023]} << 32 |
                                std::uint64_t{kPairs[v & 1023]} << 48;
    std::memcpy(out + i / 5 * 8, &eight, 8);
  }
  return count / 5 * 8;
}

// A group yields one byte when its 3rd character is "=", two when its 5th is, three when its
// 6th is, four when its 8th is, else five.
std::size_t decodeGroupsPortable(char* out, const unsigned char* p, std::size_t length) {
  const auto& t = kPlaced;
  char* const start = out;
  for (std::size_t g = 0; g < length; g += 8) {
    const std::uint64_t v = t[0][p[g]] | t[1][p[g + 1]] | t[2][p[g + 2]] | t[3][p[g + 3]] |
                            t[4][p[g + 4]] | t[5][p[g + 5]] | t[6][p[g + 6]] | t[7][p[g + 7]];
    for (unsigned k = 0; k < 5; ++k) out[k] = static_cast<char>(v >> (32 - 8 * k));
    out += p[g + 2] == '='   ? 1
           : p[g + 4] == '=' ? 2
           : p[g + 5] == '=' ? 3
           : p[g + 7] == '=' ? 4
                             : 5;
  }
  return static_cast<std::size_t>(out - start);
}

#ifdef ZELVORA_X86_KERNELS

#define ZELVORA_AVX2 __attribute__((target("avx2")))

// 20 bytes (four groups) per step, ten in each 128-bit half. A byte shuffle puts into 16-bit lane
// m of a group the two bytes b(m+1) b(m+2) whose sixteen bits hold digits 2m and 2m + 1 at bit
// offsets 6 + 5, 4 + 5, 2 + 5, 0 + 5 and 6, 4, 2, 0 for m = 0..3; a high multiplication moves
// the first digit down to bits 0-4, a low one moves the second up to bits 8-12.
ZELVORA_AVX2 std::size_t encodeAvx2(char* out, const unsigned char* p, std::size_t count,
                                    std::size_t readable) {
  const __m256i windows = _mm256_setr_epi8(1, 0, 2, 1, 3, 2, 4, 3, 6, 5, 7, 6, 8, 7, 9, 8, 1, 0, 2,
                                           1, 3, 2, 4, 3, 6, 5, 7, 6, 8, 7, 9, 8);
  const __m256i firstMask = _mm256_set1_epi64x(0x03E00F803E00F800);
  const __m256i firstShift = _mm256_set1_epi64x(0x0800020000800020);
  const __m256i secondMask = _mm256_set1_epi64x(0x001F007C01F007C0);
  const __m256i secondShift = _mm256_set1_epi64x(0x0100004000100004);
  std::size_t i = 0;
  char* const start = out;
  // The second half reads 16 bytes from p + 10, six past the 20 of the step.
  for (; i + 20 <= count && i + 26 <= readable; i += 20) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 10));
    const __m256i w =
        _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), windows);
    const __m256i values =
        _mm256_or_si256(_mm256_mulhi_epu16(_mm256_and_si256(w, firstMask), firstShift),
                        _mm256_mullo_epi16(_mm256_and_si256(w, secondMask), secondShift));
    const __m256i lowerCase = _mm256_and_si256(_mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)),
                                               _mm256_set1_epi8('a' - 26 - 'A'));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_add_epi8(_mm256_add_epi8(values, _mm256_set1_epi8('A')), lowerCase));
    out += 32;
  }
  out += encodePortable(out, p + i, count - i, 0);
  return static_cast<std::size_t>(out - start);
}

// 32 characters (four groups) per step. When all are "A"-"Z" or "a"-"f" their values come by
// subtraction; multiply-adds join pairs to ten bits and pairs of those to twenty, two shifts put
// each group's 40 bits together in its 64-bit lane, and a shuffle writes them high byte first,
// ten bytes per 128-bit half. A step with any other character takes the tables.
ZELVORA_AVX2 std::size_t decodeGroupsAvx2(char* out, const unsigned char* p, std::size_t length) {
  const __m256i bytes40 = _mm256_setr_epi8(4, 3, 2, 1, 0, 12, 11, 10, 9, 8, -1, -1, -1, -1, -1, -1,
                                           4, 3, 2, 1, 0, 12, 11, 10, 9, 8, -1, -1, -1, -1, -1, -1);
  char* const start = out;
  std::size_t g = 0;
  for (; g + 32 <= length; g += 32) {
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + g));
    const __m256i upper = _mm256_sub_epi8(in, _mm256_set1_epi8('A'));
    const __m256i isUpper = _mm256_cmpeq_epi8(_mm256_min_epu8(upper, _mm256_set1_epi8(25)), upper);
    const __m256i lower = _mm256_sub_epi8(in, _mm256_set1_epi8('a'));
    const __m256i isLower = _mm256_cmpeq_epi8(_mm256_min_epu8(lower, _mm256_set1_epi8(5)), lower);
    if (static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(isUpper, isLower))) !=
        0xFFFFFFFFu) {
      out += decodeGroupsPortable(out, p + g, 32);
      continue;
    }
    const __m256i values =
        _mm256_or_si256(_mm256_and_si256(isUpper, upper),
                        _mm256_and_si256(isLower, _mm256_add_epi8(lower, _mm256_set1_epi8(26))));
    const __m256i tens = _mm256_maddubs_epi16(values, _mm256_set1_epi16(0x0120));
    const __m256i twenties = _mm256_madd_epi16(tens, _mm256_set1_epi32(0x00010400));
    const __m256i groups = _mm256_or_si256(
        _mm256_slli_epi64(_mm256_and_si256(twenties, _mm256_set1_epi64x(0xFFFFFFFF)), 20),
        _mm256_srli_epi64(twenties, 32));
    const __m256i ordered = _mm256_shuffle_epi8(groups, bytes40);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(ordered));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 10), _mm256_extracti128_si256(ordered, 1));
    out += 20;
  }
  out += decodeGroupsPortable(out, p + g, length - g);
  return static_cast<std::size_t>(out - start);
}

#endif  // ZELVORA_X86_KERNELS

constexpr std::array kImplementations = {
    GroupKernel{kernels::Kernel::portable, encodePortable, decodeGroupsPortable},
#ifdef ZELVORA_X86_KERNELS
    GroupKernel{kernels::Kernel::avx2, encodeAvx2, decodeGroupsAvx2},
#endif
};

void appendGroups(std::string& out, const unsigned char* data, std::size_t count) {
  AppendEncodedGroups<kernels::Family::base32, kImplementations, kGroupBytes, 8>(out, data, count);
}

void appendGroupBytes(std::string& out, std::string_view text) {
  AppendDecodedGroups<kernels::Family::base32, kImplementations, kGroupBytes, 8>(out, text);
}

std::string exactEncode(std::string_view text) {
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

std::string exactDecode(std::string_view text) {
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

}  // namespace

const DigitGroupKernels kBase32Groups = {kGroupBytes, appendGroups, appendGroupBytes, exactEncode,
                                         exactDecode};

}  // namespace zelvora
