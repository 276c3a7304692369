// Digit and ASCII kernels: tables on any CPU, SSE2 on x86-64.
//
// Results are built in a small buffer and appended, so the result string is written once.

#include "codecs/text_kernels.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZELVORA_TEXT_SSE2 1
#endif

namespace zelvora::text {
namespace {

// kPairs[b]: the two digits of byte b, the high one in the low byte (the lower address).
constexpr std::array<std::uint16_t, 256> pairsOf(std::string_view digits) {
  std::array<std::uint16_t, 256> pairs{};
  for (unsigned b = 0; b < 256; ++b) {
    pairs[b] = static_cast<std::uint16_t>(static_cast<unsigned char>(digits[b >> 4]) |
                                          static_cast<unsigned char>(digits[b & 15]) << 8);
  }
  return pairs;
}
constexpr auto kHexPairs = pairsOf("0123456789ABCDEF");
constexpr auto kBase16Pairs = pairsOf("ABCDEFGHIJKLMNOP");

constexpr std::size_t kChunk = 2048;  // bytes per append of 4096 digits

void digitsPortable(char* out, const unsigned char* p, std::size_t n,
                    const std::array<std::uint16_t, 256>& pairs) {
  for (std::size_t i = 0; i < n; ++i) std::memcpy(out + 2 * i, &pairs[p[i]], 2);
}

#ifdef ZELVORA_TEXT_SSE2
// Each four-bit value v becomes first + v, plus gap where v is above 9 ("0" and 7 for the
// hexadecimal digits, "A" and 0 for Base16); the high and low digits of the 16 bytes are
// interleaved, high first.
void digitsSse2(char* out, const unsigned char* p, std::size_t n, char first, char gap,
                const std::array<std::uint16_t, 256>& pairs) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i base = _mm_set1_epi8(first);
  const __m128i gaps = _mm_set1_epi8(gap);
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
  digitsPortable(out + 2 * i, p + i, n - i, pairs);
}
#endif

std::atomic<Kernel>& active() {
  static std::atomic<Kernel> kernel{Supported(Kernel::ssse3)  ? Kernel::ssse3
                                    : Supported(Kernel::sse2) ? Kernel::sse2
                                                              : Kernel::portable};
  return kernel;
}

void appendDigits(std::string& out, std::string_view bytes, char first, char gap,
                  const std::array<std::uint16_t, 256>& pairs) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const Kernel kernel = ActiveKernel();
  char buffer[2 * kChunk];
  for (std::size_t i = 0; i < bytes.size(); i += kChunk) {
    const std::size_t n = std::min(kChunk, bytes.size() - i);
#ifdef ZELVORA_TEXT_SSE2
    if (kernel != Kernel::portable) {
      digitsSse2(buffer, p + i, n, first, gap, pairs);
      out.append(buffer, 2 * n);
      continue;
    }
#endif
    (void)kernel;
    (void)first;
    (void)gap;
    digitsPortable(buffer, p + i, n, pairs);
    out.append(buffer, 2 * n);
  }
}

}  // namespace

bool Supported(Kernel kernel) {
#ifdef ZELVORA_TEXT_SSE2
  if (kernel == Kernel::ssse3) return __builtin_cpu_supports("ssse3") != 0;
  return kernel == Kernel::portable || kernel == Kernel::sse2;
#else
  return kernel == Kernel::portable;
#endif
}

Kernel UseKernel(Kernel kernel) {
  return active().exchange(kernel);
}
Kernel ActiveKernel() {
  return active().load(std::memory_order_relaxed);
}

void AppendHexDigits(std::string& out, std::string_view bytes) {
  appendDigits(out, bytes, '0', 7, kHexPairs);
}

void AppendBase16Digits(std::string& out, std::string_view bytes) {
  appendDigits(out, bytes, 'A', 0, kBase16Pairs);
}

std::size_t AsciiRunLength(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
#ifdef ZELVORA_TEXT_SSE2
  if (ActiveKernel() != Kernel::portable) {
    for (; i + 16 <= text.size(); i += 16) {
      const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
      if (high != 0) return i + static_cast<std::size_t>(__builtin_ctz(high));
    }
  }
#endif
  while (i < text.size() && p[i] < 0x80) ++i;
  return i;
}

std::size_t AsciiRunLength(std::u16string_view units) {
  std::size_t i = 0;
#ifdef ZELVORA_TEXT_SSE2
  if (ActiveKernel() != Kernel::portable) {
    const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; i + 8 <= units.size(); i += 8) {
      const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units.data() + i));
      const int high =
          _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(in, notAscii), _mm_setzero_si128()));
      if (high != 0xFFFF) return i + static_cast<std::size_t>(__builtin_ctz(~high & 0xFFFF)) / 2;
    }
  }
#endif
  while (i < units.size() && units[i] < 0x80) ++i;
  return i;
}

void AppendWidened(std::u16string& out, std::string_view ascii) {
  const std::size_t start = out.size();
  out.resize(start + ascii.size());
  char16_t* dst = out.data() + start;
  const auto* p = reinterpret_cast<const unsigned char*>(ascii.data());
  std::size_t i = 0;
#ifdef ZELVORA_TEXT_SSE2
  if (ActiveKernel() != Kernel::portable) {
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= ascii.size(); i += 16) {
      const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(in, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(in, zero));
    }
  }
#endif
  for (; i < ascii.size(); ++i) dst[i] = p[i];
}

void AppendNarrowed(std::string& out, std::u16string_view ascii) {
  const std::size_t start = out.size();
  out.resize(start + ascii.size());
  char* dst = out.data() + start;
  std::size_t i = 0;
#ifdef ZELVORA_TEXT_SSE2
  if (ActiveKernel() != Kernel::portable) {
    for (; i + 16 <= ascii.size(); i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ascii.data() + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ascii.data() + i + 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
    }
  }
#endif
  for (; i < ascii.size(); ++i) dst[i] = static_cast<char>(ascii[i]);
}

}  // namespace zelvora::text
