// Base8 kernels: whole groups by tables on any CPU and by AVX2; and the exact steps, which take
// any length and write the pads of a short final group.
//
// Bit layout of a group: bytes b1 b2 b3 as eight 3-bit digits a..h, most significant first,
//   b1: aaabbbcc  b2: cdddeeef  b3: ffggghhh
// so that each six-bit field of the Base64 layout (aaaaaabb bbbbcccc ccdddddd) holds two digits.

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

#include "codecs/SixBitAvx2.h"
#endif

namespace zelvora {
namespace {

constexpr std::size_t kGroupBytes = 3;

// kQuads[v]: the four digits of the twelve bits v, the first in the low byte.
constexpr std::array<std::uint32_t, 4096> kQuads = [] {
  std::array<std::uint32_t, 4096> quads{};
  for (std::uint32_t v = 0; v < 4096; ++v) {
    for (unsigned k = 0; k < 4; ++k) {
      quads[v] |= std::uint32_t{static_cast<unsigned char>('A' + (v >> (9 - 3 * k) & 7))}
                  << (8 * k);
    }
  }
  return quads;
}();

// kPlaced[k][c]: the three bits of c's BaseXValue placed as the k-th digit of a group's 24 bits
// (k = 0: bits 21-23, ..., k = 7: bits 0-2).
constexpr auto kPlaced = PlacedBaseXDigits<std::uint32_t, 3, 8>();

std::size_t encodePortable(char* out, const unsigned char* p, std::size_t count, std::size_t) {
  for (std::size_t i = 0; i < count; i += 3) {
    const std::uint32_t v = std::uint32_t{p[i]} << 16 | std::uint32_t{p[i + 1]} << 8 | p[i + 2];
    const std::uint64_t eight = kQuads[v >> 12] | std::uint64_t{kQuads[v & 0xFFF]} << 32;
    std::memcpy(out + i / 3 * 8, &eight, 8);
  }
  return count / 3 * 8;
}

// A group yields one byte when its 4th character is "=", two when its 7th is, else three.
std::size_t decodeGroupsPortable(char* out, const unsigned char* p, std::size_t length) {
  const auto& t = kPlaced;
  char* const start = out;
  for (std::size_t g = 0; g < length; g += 8) {
    const std::uint32_t v = t[0][p[g]] | t[1][p[g + 1]] | t[2][p[g + 2]] | t[3][p[g + 3]] |
                            t[4][p[g + 4]] | t[5][p[g + 5]] | t[6][p[g + 6]] | t[7][p[g + 7]];
    out[0] = static_cast<char>(v >> 16);
    out[1] = static_cast<char>(v >> 8);
    out[2] = static_cast<char>(v);
    out += p[g + 3] == '=' ? 1 : p[g + 6] == '=' ? 2 : 3;
  }
  return static_cast<std::size_t>(out - start);
}

#ifdef ZELVORA_X86_KERNELS

#define ZELVORA_AVX2 __attribute__((target("avx2")))

// 24 bytes per step, spread to 32 six-bit values; each value's high and low three bits are two
// digits "A"-"H", interleaved high first within 128-bit halves, whose halves are then put back in
// order.
ZELVORA_AVX2 std::size_t encodeAvx2(char* out, const unsigned char* p, std::size_t count,
                                    std::size_t readable) {
  const __m256i seven = _mm256_set1_epi8(7);
  const __m256i letterA = _mm256_set1_epi8('A');
  std::size_t i = 0;
  char* const start = out;
  for (; i + 24 <= count && i + 28 <= readable; i += 24) {
    const __m256i values = six_bit::SpreadValues(p + i);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(values, 3), seven);
    const __m256i low = _mm256_and_si256(values, seven);
    const __m256i first = _mm256_unpacklo_epi8(high, low);
    const __m256i second = _mm256_unpackhi_epi8(high, low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_add_epi8(_mm256_permute2x128_si256(first, second, 0x20), letterA));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                        _mm256_add_epi8(_mm256_permute2x128_si256(first, second, 0x31), letterA));
    out += 64;
  }
  out += encodePortable(out, p + i, count - i, 0);
  return static_cast<std::size_t>(out - start);
}

// 64 characters (eight groups) per step. When all are "A"-"H" they are the values 0-7 by one
// subtraction; a multiply-add by 8 and 1 joins each pair to a six-bit value, and the 32 values
// are packed as Base64's are. A step with any other character takes the tables.
ZELVORA_AVX2 std::size_t decodeGroupsAvx2(char* out, const unsigned char* p, std::size_t length) {
  const __m256i seven = _mm256_set1_epi8(7);
  const __m256i letterA = _mm256_set1_epi8('A');
  const __m256i pairWeights = _mm256_set1_epi16(0x0108);
  char* const start = out;
  std::size_t g = 0;
  for (; g + 64 <= length; g += 64) {
    const __m256i v0 =
        _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + g)), letterA);
    const __m256i v1 =
        _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + g + 32)), letterA);
    const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(v0, seven), v0),
                                            _mm256_cmpeq_epi8(_mm256_min_epu8(v1, seven), v1));
    if (static_cast<unsigned>(_mm256_movemask_epi8(inside)) != 0xFFFFFFFFu) {
      out += decodeGroupsPortable(out, p + g, 64);
      continue;
    }
    const __m256i values =
        _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_maddubs_epi16(v0, pairWeights),
                                                     _mm256_maddubs_epi16(v1, pairWeights)),
                                 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), six_bit::PackValues(values));
    out += 24;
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

char digit(unsigned value) {
  return BaseXAlphabet[value];
}

unsigned char byteAt(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

void appendGroups(std::string& out, const unsigned char* data, std::size_t count) {
  AppendEncodedGroups<kernels::Family::base8, kImplementations, kGroupBytes, 8>(out, data, count);
}

void appendGroupBytes(std::string& out, std::string_view text) {
  AppendDecodedGroups<kernels::Family::base8, kImplementations, kGroupBytes, 8>(out, text);
}

std::string exactEncode(std::string_view text) {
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

std::string exactDecode(std::string_view text) {
  const std::string digits = RemoveSpaces(text);
  std::string result;
  result.reserve(digits.size() / 8 * 3 + 2);
  for (std::size_t g = 0; g < digits.size(); g += 8) {
    // Characters of this group present in the text; a byte is written only when every
    // character that carries its bits is there.
    const std::size_t count = std::min<std::size_t>(8, digits.size() - g);
    auto x = [&](std::size_t n) { return BaseXValue(byteAt(digits, g + n - 1)); };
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

}  // namespace

const DigitGroupKernels kBase8Groups = {kGroupBytes, appendGroups, appendGroupBytes, exactEncode,
                                        exactDecode};

}  // namespace zelvora
