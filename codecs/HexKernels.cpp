// Kernels of two digits per byte: tables on any CPU, 16 bytes per step with SSE2, 32 with AVX2.
//

#include "codecs/HexKernels.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "codecs/KernelParts.h"
#include "codecs/Kernels.h"

#ifdef ZELVORA_X86_KERNELS
#include <immintrin.h>
#endif

namespace zelvora::hex {
namespace {

// The digits of the four-bit values 0-15 in one of the two forms.
struct DigitForm {
  std::array<std::uint16_t, 256> pairs;  // the two digits of each byte, the high one first
  char first;                            // the digit of 0
  char gap;                              // what the digits of 10-15 add beyond first + value
};

constexpr DigitForm formOf(std::string_view digits) {
  DigitForm form{};
  for (unsigned b = 0; b < 256; ++b) {
    form.pairs[b] = static_cast<std::uint16_t>(static_cast<unsigned char>(digits[b >> 4]) |
                                               static_cast<unsigned char>(digits[b & 15]) << 8);
  }
  form.first = digits[0];
  form.gap = static_cast<char>(digits[10] - digits[0] - 10);
  return form;
}
constexpr DigitForm kHex = formOf("0123456789ABCDEF");
constexpr DigitForm kBase16 = formOf("ABCDEFGHIJKLMNOP");

constexpr std::size_t kChunk = 2048;  // bytes per append of 4096 digits

// kHexHigh[c] and kHexLow[c]: a hexadecimal digit's value in the high or the low four bits of a
// byte, and kNotHex for any other character, so a pair is two digits when the OR of its entries
// is below kNotHex.
constexpr std::uint16_t kNotHex = 0x100;
constexpr std::array<std::array<std::uint16_t, 256>, 2> kHexPlaced = [] {
  std::array<std::array<std::uint16_t, 256>, 2> tables{};
  for (unsigned c = 0; c < 256; ++c) {
    const int v = HexDigitValue(static_cast<unsigned char>(c));
    tables[0][c] = v < 0 ? kNotHex : static_cast<std::uint16_t>(v << 4);
    tables[1][c] = v < 0 ? kNotHex : static_cast<std::uint16_t>(v);
  }
  return tables;
}();

// kBase16Placed[0][c] and [1][c]: the four bits of c's BaseXValue in the high or the low half.
constexpr std::array<std::array<unsigned char, 256>, 2> kBase16Placed = [] {
  std::array<std::array<unsigned char, 256>, 2> tables{};
  for (unsigned c = 0; c < 256; ++c) {
    const unsigned v = BaseXValue(static_cast<unsigned char>(c)) & 0x0F;
    tables[0][c] = static_cast<unsigned char>(v << 4);
    tables[1][c] = static_cast<unsigned char>(v);
  }
  return tables;
}();

void digitsPortable(char* out, const unsigned char* p, std::size_t n, const DigitForm& form) {
  for (std::size_t i = 0; i < n; ++i) std::memcpy(out + 2 * i, &form.pairs[p[i]], 2);
}

// Writes the pairs from the first while both characters are hexadecimal digits; returns how many.
std::size_t hexBytesPortable(char* out, const unsigned char* p, std::size_t pairs) {
  for (std::size_t k = 0; k < pairs; ++k) {
    const unsigned byte = kHexPlaced[0][p[2 * k]] | kHexPlaced[1][p[2 * k + 1]];
    if (byte >= kNotHex) return k;
    out[k] = static_cast<char>(byte);
  }
  return pairs;
}

std::size_t base16BytesPortable(char* out, const unsigned char* p, std::size_t pairs) {
  for (std::size_t k = 0; k < pairs; ++k) {
    out[k] = static_cast<char>(kBase16Placed[0][p[2 * k]] | kBase16Placed[1][p[2 * k + 1]]);
  }
  return pairs;
}

#ifdef ZELVORA_X86_KERNELS

// The values of 16 hexadecimal digits, and in *digits the lanes that hold one: "0"-"9" by
// subtraction, "a"-"f" and "A"-"F" alike once bit 0x20 is set.
__m128i hexValuesSse2(__m128i in, __m128i* digits) {
  const __m128i decimal = _mm_sub_epi8(in, _mm_set1_epi8('0'));
  const __m128i isDecimal = _mm_cmpeq_epi8(_mm_min_epu8(decimal, _mm_set1_epi8(9)), decimal);
  const __m128i letter = _mm_sub_epi8(_mm_or_si128(in, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  *digits = _mm_or_si128(isDecimal, isLetter);
  return _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                      _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// Eight pairs of four-bit values, high first, as eight bytes in the low half of each 16-bit lane:
// (first << 4) | second.
__m128i joinPairsSse2(__m128i values) {
  return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 4),
                      _mm_srli_epi16(values, 8));
}

__m128i load128(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// 32 characters, 16 bytes per step; a step with a character that is no digit is left to the
// table loop, which stops at its pair.
std::size_t hexBytesSse2(char* out, const unsigned char* p, std::size_t pairs) {
  std::size_t k = 0;
  for (; k + 16 <= pairs; k += 16) {
    __m128i digits0, digits1;
    const __m128i v0 = hexValuesSse2(load128(p + 2 * k), &digits0);
    const __m128i v1 = hexValuesSse2(load128(p + 2 * k + 16), &digits1);
    if (_mm_movemask_epi8(_mm_and_si128(digits0, digits1)) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     _mm_packus_epi16(joinPairsSse2(v0), joinPairsSse2(v1)));
  }
  return k + hexBytesPortable(out + k, p + 2 * k, pairs - k);
}

// "A"-"P" are the values 0-15 by one subtraction; a step with any other character takes the
// tables.
std::size_t base16StepSse2(char* out, const unsigned char* p) {
  const __m128i fifteen = _mm_set1_epi8(15);
  const __m128i v0 = _mm_sub_epi8(load128(p), _mm_set1_epi8('A'));
  const __m128i v1 = _mm_sub_epi8(load128(p + 16), _mm_set1_epi8('A'));
  const __m128i inside = _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(v0, fifteen), v0),
                                       _mm_cmpeq_epi8(_mm_min_epu8(v1, fifteen), v1));
  if (_mm_movemask_epi8(inside) != 0xFFFF) return 0;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_packus_epi16(joinPairsSse2(v0), joinPairsSse2(v1)));
  return 16;
}

std::size_t base16BytesSse2(char* out, const unsigned char* p, std::size_t pairs) {
  std::size_t k = 0;
  for (; k + 16 <= pairs; k += 16) {
    if (base16StepSse2(out + k, p + 2 * k) == 0) base16BytesPortable(out + k, p + 2 * k, 16);
  }
  return k + base16BytesPortable(out + k, p + 2 * k, pairs - k);
}

// Each four-bit value v becomes first + v, plus gap where v is above 9; the high and low digits
// of the 16 bytes are interleaved, high first.
void digitsSse2(char* out, const unsigned char* p, std::size_t n, const DigitForm& form) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i base = _mm_set1_epi8(form.first);
  const __m128i gaps = _mm_set1_epi8(form.gap);
  auto digits = [&](__m128i v) {
    return _mm_add_epi8(_mm_add_epi8(v, base), _mm_and_si128(_mm_cmpgt_epi8(v, nine), gaps));
  };
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i high = digits(_mm_and_si128(_mm_srli_epi16(in, 4), nibble));
    const __m128i low = digits(_mm_and_si128(in, nibble));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(high, low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(high, low));
  }
  digitsPortable(out + 2 * i, p + i, n - i, form);
}

#define ZELVORA_AVX2 __attribute__((target("avx2")))

ZELVORA_AVX2 __m256i digitsOf(__m256i values, const DigitForm& form) {
  const __m256i gaps =
      _mm256_and_si256(_mm256_cmpgt_epi8(values, _mm256_set1_epi8(9)), _mm256_set1_epi8(form.gap));
  return _mm256_add_epi8(_mm256_add_epi8(values, _mm256_set1_epi8(form.first)), gaps);
}

// As digitsSse2 on 32 bytes; the interleaving works within 128-bit halves, so the halves of the
// two results are put back in order.
ZELVORA_AVX2 void digitsAvx2(char* out, const unsigned char* p, std::size_t n,
                             const DigitForm& form) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i high = digitsOf(_mm256_and_si256(_mm256_srli_epi16(in, 4), nibble), form);
    const __m256i low = digitsOf(_mm256_and_si256(in, nibble), form);
    const __m256i first = _mm256_unpacklo_epi8(high, low);   // bytes 0-7 and 16-23
    const __m256i second = _mm256_unpackhi_epi8(high, low);  // bytes 8-15 and 24-31
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i),
                        _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i + 32),
                        _mm256_permute2x128_si256(first, second, 0x31));
  }
  digitsPortable(out + 2 * i, p + i, n - i, form);
}

ZELVORA_AVX2 __m256i hexValuesAvx2(__m256i in, __m256i* digits) {
  const __m256i decimal = _mm256_sub_epi8(in, _mm256_set1_epi8('0'));
  const __m256i isDecimal =
      _mm256_cmpeq_epi8(_mm256_min_epu8(decimal, _mm256_set1_epi8(9)), decimal);
  const __m256i letter =
      _mm256_sub_epi8(_mm256_or_si256(in, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
  const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
  *digits = _mm256_or_si256(isDecimal, isLetter);
  return _mm256_or_si256(_mm256_and_si256(isDecimal, decimal),
                         _mm256_and_si256(isLetter, _mm256_add_epi8(letter, _mm256_set1_epi8(10))));
}

// Two vectors of sixteen pairs as 32 bytes in order: the packing works within 128-bit halves,
// so its 64-bit quarters are put back as 0, 2, 1, 3.
ZELVORA_AVX2 __m256i joinAvx2(__m256i values) {
  return _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(values, _mm256_set1_epi16(0x00FF)), 4),
                         _mm256_srli_epi16(values, 8));
}

ZELVORA_AVX2 __m256i joinPairsAvx2(__m256i first, __m256i second) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(joinAvx2(first), joinAvx2(second)), 0xD8);
}

ZELVORA_AVX2 __m256i load256(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

ZELVORA_AVX2 std::size_t hexBytesAvx2(char* out, const unsigned char* p, std::size_t pairs) {
  std::size_t k = 0;
  for (; k + 32 <= pairs; k += 32) {
    __m256i digits0, digits1;
    const __m256i v0 = hexValuesAvx2(load256(p + 2 * k), &digits0);
    const __m256i v1 = hexValuesAvx2(load256(p + 2 * k + 32), &digits1);
    if (static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(digits0, digits1))) !=
        0xFFFFFFFFu) {
      break;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), joinPairsAvx2(v0, v1));
  }
  return k + hexBytesPortable(out + k, p + 2 * k, pairs - k);
}

ZELVORA_AVX2 std::size_t base16BytesAvx2(char* out, const unsigned char* p, std::size_t pairs) {
  const __m256i fifteen = _mm256_set1_epi8(15);
  std::size_t k = 0;
  for (; k + 32 <= pairs; k += 32) {
    const __m256i v0 = _mm256_sub_epi8(load256(p + 2 * k), _mm256_set1_epi8('A'));
    const __m256i v1 = _mm256_sub_epi8(load256(p + 2 * k + 32), _mm256_set1_epi8('A'));
    const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(v0, fifteen), v0),
                                            _mm256_cmpeq_epi8(_mm256_min_epu8(v1, fifteen), v1));
    if (static_cast<unsigned>(_mm256_movemask_epi8(inside)) == 0xFFFFFFFFu) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), joinPairsAvx2(v0, v1));
    } else {
      base16BytesPortable(out + k, p + 2 * k, 32);
    }
  }
  return k + base16BytesPortable(out + k, p + 2 * k, pairs - k);
}

#endif  // ZELVORA_X86_KERNELS

struct Implementation {
  kernels::Kernel kernel;
  void (*digits)(char* out, const unsigned char* p, std::size_t n, const DigitForm& form);
  std::size_t (*hexBytes)(char* out, const unsigned char* p, std::size_t pairs);
  std::size_t (*base16Bytes)(char* out, const unsigned char* p, std::size_t pairs);
};

constexpr std::array kImplementations = {
    Implementation{kernels::Kernel::portable, digitsPortable, hexBytesPortable,
                   base16BytesPortable},
#ifdef ZELVORA_X86_KERNELS
    Implementation{kernels::Kernel::sse2, digitsSse2, hexBytesSse2, base16BytesSse2},
    Implementation{kernels::Kernel::avx2, digitsAvx2, hexBytesAvx2, base16BytesAvx2},
#endif
};

const Implementation& active() {
  return kernels::ActiveOf<kernels::Family::hex, kImplementations>();
}

void appendDigits(std::string& out, std::string_view bytes, const DigitForm& form) {
  const auto digits = active().digits;
  AppendByChunks<kChunk, 2 * kChunk>(
      out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
      [&](char* buffer, const unsigned char* p, std::size_t n, std::size_t) {
        digits(buffer, p, n, form);
        return 2 * n;
      });
}

// Appends the bytes of the pairs of text that the kernel's step writes, a chunk at a time, up to
// the chunk where it stops; returns the pairs appended.
std::size_t appendPairs(std::string& out, std::string_view text,
                        std::size_t (*pairs)(char*, const unsigned char*, std::size_t)) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t count = text.size() / 2;
  char buffer[kChunk];
  for (std::size_t k = 0; k < count; k += kChunk) {
    const std::size_t n = std::min(kChunk, count - k);
    const std::size_t written = pairs(buffer, p + 2 * k, n);
    out.append(buffer, written);
    if (written < n) return k + written;
  }
  return count;
}

}  // namespace

void AppendHexDigits(std::string& out, std::string_view bytes) {
  appendDigits(out, bytes, kHex);
}

void AppendBase16Digits(std::string& out, std::string_view bytes) {
  appendDigits(out, bytes, kBase16);
}

std::size_t AppendHexBytes(std::string& out, std::string_view text) {
  return appendPairs(out, text, active().hexBytes);
}

void AppendBase16Bytes(std::string& out, std::string_view text) {
  appendPairs(out, text, active().base16Bytes);
}

std::string ExactHexToBytes(std::string_view text) {
  std::string bytes(text.size() / 2, '\0');
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const int high = HexDigitValue(static_cast<unsigned char>(text[2 * k]));
    const int low = HexDigitValue(static_cast<unsigned char>(text[2 * k + 1]));
    if (high < 0 || low < 0) {
      throw Error("'$" + std::string(text.substr(2 * k, 2)) + "' is not a valid integer value");
    }
    bytes[k] = static_cast<char>(high << 4 | low);
  }
  return bytes;
}

std::string ExactBase16Decode(std::string_view text) {
  const std::string digits = RemoveSpaces(text);
  std::string result;
  result.reserve(digits.size() / 2);
  auto value = [&](std::size_t i) { return BaseXValue(static_cast<unsigned char>(digits[i])); };
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    result += static_cast<char>((value(i) & 0x0F) << 4 | (value(i + 1) & 0x0F));
  }
  return result;
}

}  // namespace zelvora::hex
