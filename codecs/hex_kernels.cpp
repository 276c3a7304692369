// Kernels of two digits per byte: tables on any CPU, 16 bytes per step with SSE2, 32 with AVX2.
//
// Results are built in a small buffer and appended, so the result string is written once.

#include "codecs/hex_kernels.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "codecs/kernels.h"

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

void digitsPortable(char* out, const unsigned char* p, std::size_t n, const DigitForm& form) {
  for (std::size_t i = 0; i < n; ++i) std::memcpy(out + 2 * i, &form.pairs[p[i]], 2);
}

#ifdef ZELVORA_X86_KERNELS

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

#endif  // ZELVORA_X86_KERNELS

struct Implementation {
  void (*digits)(char* out, const unsigned char* p, std::size_t n, const DigitForm& form);
};

constexpr std::array kImplementations = {
    Implementation{digitsPortable},
#ifdef ZELVORA_X86_KERNELS
    Implementation{digitsSse2},
    Implementation{digitsAvx2},
#endif
};

const Implementation& active() {
  return kernels::ActiveOf<kernels::Family::hex>(kImplementations);
}

void appendDigits(std::string& out, std::string_view bytes, const DigitForm& form) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const Implementation& kernel = active();
  char buffer[2 * kChunk];
  for (std::size_t i = 0; i < bytes.size(); i += kChunk) {
    const std::size_t n = std::min(kChunk, bytes.size() - i);
    kernel.digits(buffer, p + i, n, form);
    out.append(buffer, 2 * n);
  }
}

}  // namespace

void AppendHexDigits(std::string& out, std::string_view bytes) {
  appendDigits(out, bytes, kHex);
}

void AppendBase16Digits(std::string& out, std::string_view bytes) {
  appendDigits(out, bytes, kBase16);
}

}  // namespace zelvora::hex
