// URL decoding kernels: a step-by-step loop on any CPU, and 16-byte blocks with SSE2 and SSSE3.
//
// Results are built in a small buffer and appended, so the result string is written once.

#include "codecs/url_kernels.h"

#include <array>

#include "codecs/ConvBaseX.h"
#include "codecs/byte_packing.h"
#include "codecs/kernels.h"

#ifdef ZELVORA_X86_KERNELS
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace zelvora::url {
namespace {

// kHexValues[c]: 0-15 for a hexadecimal digit of either case, 16 for every other byte.
constexpr std::array<unsigned char, 256> kHexValues = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    const int v = HexDigitValue(static_cast<unsigned char>(c));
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

constexpr std::size_t kChunk = 2048;

// The decoding step by step, from position i of the text on, appended to result.
void decodeExactly(const unsigned char* p, std::size_t n, std::size_t i, std::string& result) {
  char buffer[kChunk];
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
}

#ifdef ZELVORA_X86_KERNELS
// Decodes 16-byte blocks while 32 bytes remain, so that every load and both digits of every
// escape lie inside the text, and returns the position where the step-by-step decoding goes on.
// In each block the "%" positions are walked bit by bit: the literal run before an escape is
// written 16 bytes at a time ("+" turned into a space) and the next write starts where the run
// ends, then the escape's byte is written and kept only when both digits are hexadecimal. An
// escape that reaches past its block moves the next block's start behind it.
std::size_t blocksSse2(const unsigned char* p, std::size_t n, std::string& result) {
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i plus = _mm_set1_epi8('+');
  const __m128i plusToSpace = _mm_set1_epi8('+' ^ ' ');
  auto literals = [&](const unsigned char* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_xor_si128(v, _mm_and_si128(_mm_cmpeq_epi8(v, plus), plusToSpace));
  };
  char buffer[kChunk + 32];
  std::size_t i = 0;
  while (i + 32 <= n) {
    char* out = buffer;
    while (i + 32 <= n && out <= buffer + kChunk) {
      const unsigned char* block = p + i;
      unsigned escapes = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), percent)));
      if (escapes == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), literals(block));
        out += 16;
        i += 16;
        continue;
      }
      unsigned at = 0;  // the block offset the next literal run starts from
      for (;;) {
        const unsigned q = static_cast<unsigned>(__builtin_ctz(escapes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), literals(block + at));
        out += q - at;
        const unsigned high = kHexValues[block[q + 1]];
        const unsigned low = kHexValues[block[q + 2]];
        *out = static_cast<char>(high << 4 | low);
        out += (high | low) < 16;
        at = q + 3;
        if (at >= 16) break;
        escapes &= ~0u << at;
        if (escapes == 0) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out), literals(block + at));
          out += 16 - at;
          at = 16;
          break;
        }
      }
      i += at;
    }
    result.append(buffer, static_cast<std::size_t>(out - buffer));
  }
  return i;
}

// Decodes 16-byte blocks while 32 bytes remain, and returns the position where the step-by-step
// decoding goes on. A block whose every "%" starts an escape of two hexadecimal digits (no "%"
// among the digits of another) is decoded whole: each "%" position takes the byte its digits
// spell, every other position its literal, and the digit positions are packed out with byte
// shuffles; digits in the next block move its start behind them. Any other block is decoded
// step by step up to its end, exactly as the tail is.
__attribute__((target("ssse3"))) std::size_t blocksSsse3(const unsigned char* p, std::size_t n,
                                                         std::string& result) {
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i plus = _mm_set1_epi8('+');
  const __m128i plusToSpace = _mm_set1_epi8('+' ^ ' ');
  const __m128i case20 = _mm_set1_epi8(0x20);
  auto load = [](const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  auto literals = [&](__m128i v) {
    return _mm_xor_si128(v, _mm_and_si128(_mm_cmpeq_epi8(v, plus), plusToSpace));
  };
  auto within = [](__m128i v, char first, char last) {  // signed: bytes of 0x80 up are below
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(first - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(last + 1))));
  };
  // The four-bit value of each hexadecimal digit, and the mask of the bytes that are digits.
  auto hexDigits = [&](__m128i v, __m128i& values) {
    const __m128i lower = _mm_or_si128(v, case20);
    const __m128i digit = within(v, '0', '9');
    const __m128i letter = within(lower, 'a', 'f');
    values = _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(v, _mm_set1_epi8('0'))),
                          _mm_andnot_si128(digit, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
  };
  char buffer[kChunk + 16];
  std::size_t i = 0;
  while (i + 32 <= n) {
    char* out = buffer;
    while (i + 32 <= n && out <= buffer + kChunk) {
      const __m128i v = load(p + i);
      const __m128i isPercent = _mm_cmpeq_epi8(v, percent);
      const unsigned escapes = static_cast<unsigned>(_mm_movemask_epi8(isPercent));
      if (escapes == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), literals(v));
        out += 16;
        i += 16;
        continue;
      }
      __m128i highValues;
      __m128i lowValues;
      const unsigned highDigits = hexDigits(load(p + i + 1), highValues);
      const unsigned lowDigits = hexDigits(load(p + i + 2), lowValues);
      const unsigned swallowed = escapes << 1 | escapes << 2;
      if ((escapes & swallowed) != 0 || (escapes & ~(highDigits & lowDigits)) != 0) {
        const std::size_t end = i + 16;
        while (i < end) {
          const unsigned c = p[i];
          const unsigned high = kHexValues[p[i + 1]];
          const unsigned low = kHexValues[p[i + 2]];
          const bool escape = c == '%';
          *out = static_cast<char>(escape ? (high << 4 | low) : kLiterals[c]);
          out += escape ? ((high | low) < 16) : 1;
          i += escape ? 3 : 1;
        }
        continue;
      }
      const __m128i spelled = _mm_or_si128(
          _mm_and_si128(_mm_slli_epi16(highValues, 4), _mm_set1_epi8(0xF0 - 256)), lowValues);
      const __m128i bytes =
          _mm_or_si128(_mm_and_si128(isPercent, spelled), _mm_andnot_si128(isPercent, literals(v)));
      const unsigned keep = ~swallowed;
      const unsigned lowHalf = keep & 0xFF;
      const unsigned highHalf = keep >> 8 & 0xFF;
      auto indexes = [](unsigned half) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackIndexes[half].data()));
      };
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, indexes(lowHalf)));
      out += kKeptCounts[lowHalf];
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                       _mm_shuffle_epi8(_mm_srli_si128(bytes, 8), indexes(highHalf)));
      out += kKeptCounts[highHalf];
      i += 16 + kKeptCounts[swallowed >> 16];
    }
    result.append(buffer, static_cast<std::size_t>(out - buffer));
  }
  return i;
}
#endif

void decodePortable(const unsigned char* p, std::size_t n, std::string& result) {
  decodeExactly(p, n, 0, result);
}

#ifdef ZELVORA_X86_KERNELS
void decodeSse2(const unsigned char* p, std::size_t n, std::string& result) {
  decodeExactly(p, n, blocksSse2(p, n, result), result);
}

void decodeSsse3(const unsigned char* p, std::size_t n, std::string& result) {
  decodeExactly(p, n, blocksSsse3(p, n, result), result);
}
#endif

struct Implementation {
  void (*decode)(const unsigned char* p, std::size_t n, std::string& result);
};

constexpr std::array kImplementations = {
    Implementation{decodePortable},
#ifdef ZELVORA_X86_KERNELS
    Implementation{decodeSse2},
    Implementation{decodeSsse3},
#endif
};

}  // namespace

void AppendDecoded(std::string& out, std::string_view text) {
  kernels::ActiveOf<kernels::Family::url>(kImplementations)
      .decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
}

}  // namespace zelvora::url
