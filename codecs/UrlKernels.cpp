// URL coding kernels: step-by-step loops on any CPU; decoding of 16-byte blocks with SSE2 and
// SSSE3, encoding of 8-byte steps with SSSE3.
//
// Results are built in a small buffer and appended, so the result string is written once.

#include "codecs/UrlKernels.h"

#include <array>
#include <bit>
#include <cstring>

#include "codecs/BytePacking.h"
#include "codecs/CheckKernels.h"
#include "codecs/ConvBaseX.h"
#include "codecs/KernelParts.h"
#include "codecs/Kernels.h"

#ifdef ZELVORA_X86_KERNELS
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace zelvora::url {
namespace {

// The bytes URLEncode writes as they are: "*", ".", "0"-"9", "@", "A"-"Z", "a"-"z".
constexpr checks::ByteSet kUnescaped = [] {
  checks::ByteSet set;
  for (unsigned char b = '0'; b <= '9'; ++b) set.add(b);
  for (unsigned char b = 'A'; b <= 'Z'; ++b) set.add(b);
  for (unsigned char b = 'a'; b <= 'z'; ++b) set.add(b);
  set.add('*');
  set.add('.');
  set.add('@');
  return set;
}();

constexpr std::string_view kUpperHex = "0123456789ABCDEF";

// The escape table: for each byte, the one to three characters URLEncode writes and their
// count, four bytes per entry so one copy writes any of them.
struct Escape {
  char characters[3];
  unsigned char length;
};
constexpr std::array<Escape, 256> kEscapes = [] {
  std::array<Escape, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    if (kUnescaped.contains(static_cast<unsigned char>(b))) {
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

// One position of the step-by-step decoding, at p[i], with two positions after it: writes its
// byte at `out` and moves i past it; returns how many bytes it kept (0 for a "%" whose two
// followers are not both hexadecimal digits). A "%" is read without a branch on what follows it.
inline std::size_t decodeStep(const unsigned char* p, std::size_t& i, char* out) {
  const unsigned c = p[i];
  const unsigned high = kHexValues[p[i + 1]];
  const unsigned low = kHexValues[p[i + 2]];
  const bool escape = c == '%';
  *out = static_cast<char>(escape ? (high << 4 | low) : kLiterals[c]);
  i += escape ? 3 : 1;
  return escape ? ((high | low) < 16) : 1;
}

// The decoding step by step, from position i of the text on, appended to result.
// Decodes the positions that start before `until`; returns where the next one starts.
std::size_t decodeExactly(const unsigned char* p, std::size_t n, std::size_t i, std::size_t until,
                          std::string& result) {
  char buffer[kChunk];
  while (i + 2 < n && i < until) {
    std::size_t o = 0;
    for (; o < kChunk && i + 2 < n && i < until;) o += decodeStep(p, i, buffer + o);
    result.append(buffer, o);
  }
  if (i >= until) return i;
  // The last one or two positions: a "%" there has not two positions after it and yields nothing.
  for (; i < n; ++i) {
    if (p[i] == '%') return n;
    result += static_cast<char>(kLiterals[p[i]]);
  }
  return n;
}

#ifdef ZELVORA_X86_KERNELS
// Decodes 16-byte blocks from `from` while 32 bytes remain, so that every load and both digits
// of every escape lie inside the text, and a block starts before `until`; returns the position
// where the step-by-step decoding goes on. In each block the "%" positions are walked bit by bit:
// the literal run before an escape is written 16 bytes at a time ("+" turned into a space) and the
// next write starts where the run ends, then the escape's byte is written and kept only when both
// digits are hexadecimal. An escape that reaches past its block moves the next block's start behind
// it.
std::size_t blocksSse2(const unsigned char* p, std::size_t n, std::size_t from, std::size_t until,
                       std::string& result) {
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i plus = _mm_set1_epi8('+');
  const __m128i plusToSpace = _mm_set1_epi8('+' ^ ' ');
  auto literals = [&](const unsigned char* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_xor_si128(v, _mm_and_si128(_mm_cmpeq_epi8(v, plus), plusToSpace));
  };
  char buffer[kChunk + 32];
  std::size_t i = from;
  while (i + 32 <= n && i < until) {
    char* out = buffer;
    while (i + 32 <= n && i < until && out <= buffer + kChunk) {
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

namespace ssse3 {

__attribute__((target("ssse3"))) inline __m128i load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Each byte as a literal decodes: "+" a space, every other byte itself.
__attribute__((target("ssse3"))) inline __m128i literals(__m128i v) {
  return _mm_xor_si128(
      v, _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')), _mm_set1_epi8('+' ^ ' ')));
}

// The mask of the bytes from `first` to `last`, compared signed: bytes of 0x80 up are below.
__attribute__((target("ssse3"))) inline __m128i within(__m128i v, char first, char last) {
  return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(first - 1))),
                       _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(last + 1))));
}

// The four-bit value of each hexadecimal digit into `values`; returns the bit mask of the bytes
// that are digits.
__attribute__((target("ssse3"))) inline unsigned hexDigits(__m128i v, __m128i& values) {
  const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
  const __m128i digit = within(v, '0', '9');
  const __m128i letter = within(lower, 'a', 'f');
  values = _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(v, _mm_set1_epi8('0'))),
                        _mm_andnot_si128(digit, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
}

// Writes the bytes of `bytes` whose bit of `keep` is set, in order, at `out`: each half of eight
// is packed with one shuffle. Returns the end of what was written.
__attribute__((target("ssse3"))) inline char* packKept(__m128i bytes, unsigned keep, char* out) {
  auto indexes = [](unsigned half) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackIndexes[half].data()));
  };
  const unsigned lowHalf = keep & 0xFF;
  const unsigned highHalf = keep >> 8 & 0xFF;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, indexes(lowHalf)));
  out += kKeptCounts[lowHalf];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                   _mm_shuffle_epi8(_mm_srli_si128(bytes, 8), indexes(highHalf)));
  return out + kKeptCounts[highHalf];
}

// Decodes the block of 16 bytes at p[i] (32 bytes must remain) into `out` and moves i past it
// and past the digits of an escape that reaches into the next block; returns the end of what
// was written. A block whose every "%" starts an escape of two hexadecimal digits (no "%" among
// the digits of another) is decoded whole: each "%" position takes the byte its digits spell,
// every other position its literal, and the digit positions are packed out. Any other block is
// decoded step by step.
__attribute__((target("ssse3"))) inline char* decodeBlock(const unsigned char* p, std::size_t& i,
                                                          char* out) {
  const __m128i v = load(p + i);
  const __m128i isPercent = _mm_cmpeq_epi8(v, _mm_set1_epi8('%'));
  const unsigned escapes = static_cast<unsigned>(_mm_movemask_epi8(isPercent));
  if (escapes == 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), literals(v));
    i += 16;
    return out + 16;
  }
  __m128i highValues;
  __m128i lowValues;
  const unsigned highDigits = hexDigits(load(p + i + 1), highValues);
  const unsigned lowDigits = hexDigits(load(p + i + 2), lowValues);
  const unsigned swallowed = escapes << 1 | escapes << 2;
  if ((escapes & swallowed) != 0 || (escapes & ~(highDigits & lowDigits)) != 0) {
    const std::size_t end = i + 16;
    while (i < end) out += decodeStep(p, i, out);
    return out;
  }
  const __m128i spelled = _mm_or_si128(
      _mm_and_si128(_mm_slli_epi16(highValues, 4), _mm_set1_epi8(0xF0 - 256)), lowValues);
  const __m128i bytes =
      _mm_or_si128(_mm_and_si128(isPercent, spelled), _mm_andnot_si128(isPercent, literals(v)));
  i += 16 + kKeptCounts[swallowed >> 16];
  return packKept(bytes, ~swallowed, out);
}

}  // namespace ssse3

// Decodes 16-byte blocks as blocksSse2 does, each whole where it can be (ssse3::decodeBlock),
// and returns the position where the step-by-step decoding goes on.
__attribute__((target("ssse3"))) std::size_t blocksSsse3(const unsigned char* p, std::size_t n,
                                                         std::size_t from, std::size_t until,
                                                         std::string& result) {
  char buffer[kChunk + 16];
  std::size_t i = from;
  while (i + 32 <= n && i < until) {
    char* out = buffer;
    while (i + 32 <= n && i < until && out <= buffer + kChunk) out = ssse3::decodeBlock(p, i, out);
    result.append(buffer, static_cast<std::size_t>(out - buffer));
  }
  return i;
}
#endif

std::size_t encodePortable(char* out, const unsigned char* p, std::size_t n) {
  char* const start = out;
  for (std::size_t k = 0; k < n; ++k) {
    const Escape& e = kEscapes[p[k]];
    std::memcpy(out, &e, 4);
    out += e.length;
  }
  return static_cast<std::size_t>(out - start);
}

std::size_t lengthPortable(const unsigned char* p, std::size_t n) {
  std::size_t length = 0;
  for (std::size_t k = 0; k < n; ++k) length += kEscapes[p[k]].length;
  return length;
}

std::size_t decodePortable(const unsigned char* p, std::size_t n, std::size_t from,
                           std::size_t until, std::string& result) {
  return decodeExactly(p, n, from, until, result);
}

#ifdef ZELVORA_X86_KERNELS
#define ZELVORA_SSSE3 __attribute__((target("ssse3")))

// The bytes that are escaped (0xFF lanes) among 16: neither in kUnescaped, whose rows a byte
// shuffle looks up by the low four bits and whose bit by the high four, nor the space.
ZELVORA_SSSE3 __m128i escapedSsse3(__m128i v) {
  const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kUnescaped.rows.data()));
  const __m128i highBit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i row = _mm_shuffle_epi8(rows, _mm_and_si128(v, nibble));
  const __m128i bit = _mm_shuffle_epi8(highBit, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
  const __m128i outside = _mm_cmpeq_epi8(_mm_and_si128(row, bit), _mm_setzero_si128());
  return _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), outside);
}

// The hexadecimal digit of each four-bit value: "0" + v, and 7 more above 9.
ZELVORA_SSSE3 __m128i upperHexSsse3(__m128i v) {
  return _mm_add_epi8(_mm_add_epi8(v, _mm_set1_epi8('0')),
                      _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(9)), _mm_set1_epi8(7)));
}

// kEntryPacks[m]: the shuffle that keeps, of four 4-byte entries, the first byte of each and the
// next two of an escaped one (bit e of m: entry e is escaped); kEntryLengths[m]: the bytes kept.
constexpr std::array<std::array<unsigned char, 16>, 16> kEntryPacks = [] {
  std::array<std::array<unsigned char, 16>, 16> table{};
  for (unsigned m = 0; m < 16; ++m) {
    unsigned k = 0;
    for (unsigned entry = 0; entry < 4; ++entry) {
      const unsigned length = (m >> entry & 1) != 0 ? 3 : 1;
      for (unsigned j = 0; j < length; ++j) {
        table[m][k++] = static_cast<unsigned char>(4 * entry + j);
      }
    }
    for (; k < 16; ++k) table[m][k] = 0x80;
  }
  return table;
}();
constexpr std::array<unsigned char, 16> kEntryLengths = [] {
  std::array<unsigned char, 16> table{};
  for (unsigned m = 0; m < 16; ++m) table[m] = static_cast<unsigned char>(4 + 2 * std::popcount(m));
  return table;
}();

// Sixteen bytes per step. Each becomes a 4-byte entry: "%" and its two digits when escaped, else
// its literal (the space as "+"); the entries are built by interleaving and packed four at a time.
ZELVORA_SSSE3 std::size_t encodeSsse3(char* out, const unsigned char* p, std::size_t n) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  char* const start = out;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i escaped = escapedSsse3(v);
    const __m128i space = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    const __m128i literal = _mm_xor_si128(v, _mm_and_si128(space, _mm_set1_epi8('+' ^ ' ')));
    const __m128i first = _mm_or_si128(_mm_and_si128(escaped, _mm_set1_epi8('%')),
                                       _mm_andnot_si128(escaped, literal));
    const __m128i high = upperHexSsse3(_mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    const __m128i low = upperHexSsse3(_mm_and_si128(v, nibble));
    const __m128i firstHigh[2] = {_mm_unpacklo_epi8(first, high), _mm_unpackhi_epi8(first, high)};
    const __m128i lowZero[2] = {_mm_unpacklo_epi8(low, _mm_setzero_si128()),
                                _mm_unpackhi_epi8(low, _mm_setzero_si128())};
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(escaped));
    for (unsigned quarter = 0; quarter < 4; ++quarter) {
      const __m128i four = (quarter & 1) == 0
                               ? _mm_unpacklo_epi16(firstHigh[quarter / 2], lowZero[quarter / 2])
                               : _mm_unpackhi_epi16(firstHigh[quarter / 2], lowZero[quarter / 2]);
      const unsigned m = mask >> (4 * quarter) & 15;
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(out),
          _mm_shuffle_epi8(
              four, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kEntryPacks[m].data()))));
      out += kEntryLengths[m];
    }
  }
  return static_cast<std::size_t>(out - start) + encodePortable(out, p + i, n - i);
}

// Each escaped byte adds two to the length; the escaped lanes (-1 each) are subtracted from
// byte counters, which are summed before they can overflow.
ZELVORA_SSSE3 std::size_t lengthSsse3(const unsigned char* p, std::size_t n) {
  std::size_t escaped = 0;
  std::size_t i = 0;
  while (i + 16 <= n) {
    __m128i counts = _mm_setzero_si128();
    for (unsigned step = 0; step < 255 && i + 16 <= n; ++step, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      counts = _mm_sub_epi8(counts, escapedSsse3(v));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    escaped += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
               static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
  return i + 2 * escaped + lengthPortable(p + i, n - i);
}

std::size_t decodeSse2(const unsigned char* p, std::size_t n, std::size_t from, std::size_t until,
                       std::string& result) {
  return decodeExactly(p, n, blocksSse2(p, n, from, until, result), until, result);
}

std::size_t decodeSsse3(const unsigned char* p, std::size_t n, std::size_t from, std::size_t until,
                        std::string& result) {
  return decodeExactly(p, n, blocksSsse3(p, n, from, until, result), until, result);
}
#endif

struct Implementation {
  kernels::Kernel kernel;
  // Decodes the positions of the n bytes at p that start in [from, until); returns where the
  // next one starts.
  std::size_t (*decode)(const unsigned char* p, std::size_t n, std::size_t from, std::size_t until,
                        std::string& result);
  // Writes the encoding of n bytes to out, which has room for 3n + 16; returns its length.
  std::size_t (*encode)(char* out, const unsigned char* p, std::size_t n);
  std::size_t (*length)(const unsigned char* p, std::size_t n);
};

constexpr std::array kImplementations = {
    Implementation{kernels::Kernel::portable, decodePortable, encodePortable, lengthPortable},
#ifdef ZELVORA_X86_KERNELS
    Implementation{kernels::Kernel::sse2, decodeSse2, encodePortable, lengthPortable},
    Implementation{kernels::Kernel::ssse3, decodeSsse3, encodeSsse3, lengthSsse3},
#endif
};

const Implementation& active() {
  return kernels::ActiveOf<kernels::Family::url, kImplementations>();
}

const unsigned char* bytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

std::size_t EncodedLength(std::string_view text) {
  return active().length(bytesOf(text), text.size());
}

void AppendEncoded(std::string& out, std::string_view text) {
  const auto encode = active().encode;
  AppendByChunks<kChunk, 3 * kChunk + 16>(out, bytesOf(text), text.size(),
                                          [&](char* buffer, const unsigned char* p, std::size_t n,
                                              std::size_t) { return encode(buffer, p, n); });
}

std::size_t AppendDecoded(std::string& out, std::string_view text, std::size_t from,
                          std::size_t until) {
  return active().decode(bytesOf(text), text.size(), from, until, out);
}

}  // namespace zelvora::url
