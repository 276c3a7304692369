// CRC-32 kernels: slicing by 16 for any CPU, and folding by carry-less multiplication on 128,
// 256 and 512 bits.
//
// Bit order. The checksum is computed least significant bit first, so every value here is
// "reflected": bit 0 of a 32-bit register is the coefficient of x^31, bit 0 of a 128-bit block
// loaded from memory (little-endian) is the coefficient of x^127, the first bit of the block.
// With that reading, XORing the register into the first four bytes of the text and taking the
// remainder of (text * x^32) mod P gives the same register as the byte-at-a-time loop.

#include "ciphers/CRC32Kernels.h"

#include <array>
#include <bit>
#include <cstring>

#include "ciphers/CRC32.h"
#include "codecs/Kernels.h"

#ifdef ZELVORA_X86_KERNELS
#include <immintrin.h>
#endif

namespace zelvora::crc32 {
namespace {

constexpr std::uint32_t kPolynomial = kCRC32Polynomial;

// kTables[0][b]: the register after the byte b from a zero register (kCRC32Table).
// kTables[k][b]: the same byte followed by k zero bytes, so sixteen bytes are taken at once:
// byte i of a 16-byte step is looked up in kTables[15 - i] and the sixteen entries XORed.
constexpr std::array<std::array<std::uint32_t, 256>, 16> kTables = [] {
  std::array<std::array<std::uint32_t, 256>, 16> tables{};
  tables[0] = kCRC32Table;
  for (std::size_t k = 1; k < 16; ++k) {
    for (std::uint32_t b = 0; b < 256; ++b) {
      const std::uint32_t previous = tables[k - 1][b];
      tables[k][b] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}();
static_assert(kTables[0][1] == 0x77073096 && kTables[0][128] == 0xEDB88320 &&
              kTables[0][255] == 0x2D02EF8D);

std::uint32_t load32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

std::uint32_t updateBytes(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) crc = kTables[0][(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t updatePortable(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  const auto& t = kTables;
  while (n >= 16) {
    // Only the first four bytes meet the register; the lookups of the other twelve do not wait
    // for it, and their sum joins last.
    const std::uint32_t b = load32(p + 4);
    const std::uint32_t c = load32(p + 8);
    const std::uint32_t d = load32(p + 12);
    const std::uint32_t rest =
        (t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24]) ^
        (t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24]) ^
        (t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24]);
    const std::uint32_t a = load32(p) ^ crc;
    crc = rest ^
          ((t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF]) ^ (t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24]));
    p += 16;
    n -= 16;
  }
  return updateBytes(crc, p, n);
}

#ifdef ZELVORA_X86_KERNELS

// Folding constants. A 128-bit block A with D bits of text after it contributes A * x^D; split
// A = H * x^64 + L (H is the low quadword in the register, L the high one) and
//   A * x^D = H * x^(D+64) + L * x^D  ==  H * (x^(D+64) mod P) + L * (x^D mod P)   (mod P),
// a 64-bit by 32-bit product each, 96 bits at most, which is XORed into the block D bits on.
// A carry-less product of two reflected operands comes out one bit short of the 128-bit
// reading (bit k of the product is the coefficient of x^(126-k)), so each constant is stored as
// x^(n-1) mod P: the product then stands for exactly H * x^(D+64) or L * x^D.
//
// xPowerMod(n) is x^n mod P in the reflected reading (bit 0 = x^31).
constexpr std::uint32_t xPowerMod(unsigned n) {
  std::uint32_t r = 0x80000000;                                                    // x^0
  for (unsigned i = 0; i < n; ++i) r = (r & 1) ? (r >> 1) ^ kPolynomial : r >> 1;  // times x
  return r;
}

// The 64-bit multiplier for x^n: x^(n-1) mod P with bit j the coefficient of x^(63-j).
constexpr std::uint64_t foldConstant(unsigned n) {
  return static_cast<std::uint64_t>(xPowerMod(n - 1)) << 32;
}

// Low quadword multiplies H (distance D + 64), high quadword multiplies L (distance D).
struct FoldPair {
  std::uint64_t high, low;
};
constexpr FoldPair foldBy(unsigned bits) {
  return {foldConstant(bits), foldConstant(bits + 64)};
}

constexpr FoldPair kFold128 = foldBy(128);    // one block to the next
constexpr FoldPair kFold256 = foldBy(256);    // two blocks on
constexpr FoldPair kFold384 = foldBy(384);    // three blocks on
constexpr FoldPair kFold512 = foldBy(512);    // four blocks on: the 4-way 128-bit loop
constexpr FoldPair kFold768 = foldBy(768);    // six blocks on
constexpr FoldPair kFold1024 = foldBy(1024);  // eight blocks on: the 4-way 256-bit loop
constexpr FoldPair kFold2048 = foldBy(2048);  // sixteen blocks on: the 4-way 512-bit loop

// The reduction of the last block to the register, by Barrett's method with carry-less
// products. With bit j of a quadword the coefficient of x^(63-j) (the reading of a quadword
// above), the polynomial p(x) (bit i the coefficient of x^i, as written) times x^shift:
constexpr std::uint64_t quadwordOf(std::uint64_t polynomial, unsigned shift) {
  std::uint64_t q = 0;
  for (unsigned i = 0; i + shift < 64; ++i) {
    if ((polynomial >> i & 1) != 0) q |= std::uint64_t{1} << (63 - (i + shift));
  }
  return q;
}

// P as written, x^32 + x^26 + ... + 1, and floor(x^64 / P), both of degree 32. x^64 is x^32 P
// plus (P - x^32) x^32, which is divided on from there.
constexpr std::uint64_t kPolynomialAsWritten = 0x104C11DB7;
constexpr std::uint64_t kQuotientOfX64 = [] {
  std::uint64_t remainder = (kPolynomialAsWritten ^ (std::uint64_t{1} << 32)) << 32;
  std::uint64_t quotient = std::uint64_t{1} << 32;
  for (int degree = 63; degree >= 32; --degree) {
    if ((remainder >> degree & 1) != 0) {
      remainder ^= kPolynomialAsWritten << (degree - 32);
      quotient |= std::uint64_t{1} << (degree - 32);
    }
  }
  return quotient;
}();
static_assert(quadwordOf(kPolynomialAsWritten, 0) >> 31 == (std::uint64_t{kPolynomial} << 1 | 1));

// The register is the remainder of a value V of degree below 96 (bits 32-127 of a block, bits
// 0-31 zero; the folds below leave one so), in two steps:
//   W = V_high x^64 + V_low  (V_high the 32 bits of V's low quadword, by x^63 mod P);
//   q = floor(floor(W / x^32) * floor(x^64 / P) / x^32), and W - q P is the register. The
//   quotient's constant carries x^31, so that q comes out in a low quadword as a quadword reads;
//   q P comes out one bit short, and is moved up one bit before it is XORed into W.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t registerOf(__m128i v) {
  const __m128i k = _mm_set_epi64x(static_cast<long long>(foldConstant(64)), 0);
  const __m128i barrett =
      _mm_set_epi64x(static_cast<long long>(quadwordOf(kPolynomialAsWritten, 0)),
                     static_cast<long long>(quadwordOf(kQuotientOfX64, 31)));
  const __m128i w =
      _mm_xor_si128(_mm_clmulepi64_si128(v, k, 0x10), _mm_and_si128(v, _mm_set_epi64x(-1, 0)));
  const __m128i q = _mm_clmulepi64_si128(_mm_slli_epi64(w, 32), barrett, 0x01);
  const __m128i qp = _mm_clmulepi64_si128(q, barrett, 0x10);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(w, _mm_slli_epi64(qp, 1)), 3));
}

// A block b bytes before the end of the text is folded b bytes on and then 32 bits more: the
// fold of a block by D bits is a value of degree below 96, and the sum of them all is a V above.
constexpr std::array<FoldPair, 64> kToValue = [] {
  std::array<FoldPair, 64> folds{};
  for (unsigned b = 0; b < 64; ++b) folds[b] = foldBy(8 * b + 32);
  return folds;
}();

__attribute__((target("pclmul,sse4.1"))) __m128i fold(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

__attribute__((target("pclmul,sse4.1"))) __m128i constants(FoldPair pair) {
  return _mm_set_epi64x(static_cast<long long>(pair.high), static_cast<long long>(pair.low));
}

__attribute__((target("pclmul,sse4.1"))) __m128i load128(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// From offset r, the mask of a block's last r bytes.
alignas(16) constexpr unsigned char kLastBytes[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// From one accumulator (the text up to p, which has at least 16 bytes before it) to the register:
// the accumulator, each whole block of the last 63 bytes or fewer and the bytes after them (a
// block of their own, 0 before them) folded to the value at once; before them one block at a
// time.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t finish(__m128i x, const unsigned char* p,
                                                              std::size_t n) {
  const __m128i k128 = constants(kFold128);
  for (; n >= 64; p += 16, n -= 16) x = _mm_xor_si128(fold(x, k128), load128(p));
  __m128i v = fold(x, constants(kToValue[n]));
  for (std::size_t after = n; after >= 16; p += 16) {
    after -= 16;
    v = _mm_xor_si128(v, fold(load128(p), constants(kToValue[after])));
  }
  if (n % 16 != 0) {
    const __m128i last = _mm_and_si128(load128(p + n % 16 - 16), load128(kLastBytes + n % 16));
    v = _mm_xor_si128(v, fold(last, constants(kToValue[0])));
  }
  return registerOf(v);
}

__attribute__((target("pclmul,sse4.1"))) std::uint32_t updatePclmul(std::uint32_t crc,
                                                                    const unsigned char* p,
                                                                    std::size_t n) {
  if (n < 16) return updatePortable(crc, p, n);
  __m128i x = _mm_xor_si128(load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  p += 16;
  n -= 16;
  if (n >= 48) {
    __m128i x1 = load128(p);
    __m128i x2 = load128(p + 16);
    __m128i x3 = load128(p + 32);
    p += 48;
    n -= 48;
    const __m128i k512 = constants(kFold512);
    while (n >= 64) {
      x = _mm_xor_si128(fold(x, k512), load128(p));
      x1 = _mm_xor_si128(fold(x1, k512), load128(p + 16));
      x2 = _mm_xor_si128(fold(x2, k512), load128(p + 32));
      x3 = _mm_xor_si128(fold(x3, k512), load128(p + 48));
      p += 64;
      n -= 64;
    }
    x = _mm_xor_si128(_mm_xor_si128(fold(x, constants(kFold384)), fold(x1, constants(kFold256))),
                      _mm_xor_si128(fold(x2, constants(kFold128)), x3));
  }
  return finish(x, p, n);
}

#define ZELVORA_VPCLMUL_TARGET __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))

ZELVORA_VPCLMUL_TARGET __m256i fold256(__m256i a, __m256i k) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(a, k, 0x00),
                          _mm256_clmulepi64_epi128(a, k, 0x11));
}

ZELVORA_VPCLMUL_TARGET __m256i constants256(FoldPair pair) {
  return _mm256_set_epi64x(static_cast<long long>(pair.high), static_cast<long long>(pair.low),
                           static_cast<long long>(pair.high), static_cast<long long>(pair.low));
}

ZELVORA_VPCLMUL_TARGET __m256i load256(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Eight blocks at a time in four registers of two blocks each; each lane of a register is two
// blocks before the same lane of the next one.
ZELVORA_VPCLMUL_TARGET std::uint32_t updateVpclmul(std::uint32_t crc, const unsigned char* p,
                                                   std::size_t n) {
  if (n < 256) return updatePclmul(crc, p, n);
  __m256i y0 = _mm256_xor_si256(load256(p),
                                _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m256i y1 = load256(p + 32);
  __m256i y2 = load256(p + 64);
  __m256i y3 = load256(p + 96);
  p += 128;
  n -= 128;
  const __m256i k1024 = constants256(kFold1024);
  while (n >= 128) {
    y0 = _mm256_xor_si256(fold256(y0, k1024), load256(p));
    y1 = _mm256_xor_si256(fold256(y1, k1024), load256(p + 32));
    y2 = _mm256_xor_si256(fold256(y2, k1024), load256(p + 64));
    y3 = _mm256_xor_si256(fold256(y3, k1024), load256(p + 96));
    p += 128;
    n -= 128;
  }
  y3 = _mm256_xor_si256(
      _mm256_xor_si256(fold256(y0, constants256(kFold768)), fold256(y1, constants256(kFold512))),
      _mm256_xor_si256(fold256(y2, constants256(kFold256)), y3));
  const __m128i x = _mm_xor_si128(_mm256_extracti128_si256(y3, 1),
                                  fold(_mm256_castsi256_si128(y3), constants(kFold128)));
  return finish(x, p, n);
}

#define ZELVORA_VPCLMUL512_TARGET \
  __attribute__((target("vpclmulqdq,avx512f,avx512vl,avx2,pclmul,sse4.1")))

// How far ahead of the loads the 512-bit loop asks for lines.
constexpr std::size_t kPrefetchDistance = 2048;

// a folded and XORed into b: the two products and b in one three-way XOR.
ZELVORA_VPCLMUL512_TARGET __m512i foldInto(__m512i a, __m512i k, __m512i b) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(a, k, 0x00),
                                   _mm512_clmulepi64_epi128(a, k, 0x11), b, 0x96);
}

ZELVORA_VPCLMUL512_TARGET __m512i constants512(FoldPair pair) {
  const auto high = static_cast<long long>(pair.high);
  const auto low = static_cast<long long>(pair.low);
  return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

ZELVORA_VPCLMUL512_TARGET __m512i load512(const unsigned char* p) {
  return _mm512_loadu_si512(p);
}

// Lane K of four (in the masked form: the plain one and the cast trip a false warning of GCC 12).
template <int K>
ZELVORA_VPCLMUL512_TARGET __m128i laneOf(__m512i z) {
  return _mm512_maskz_extracti32x4_epi32(0xF, z, K);
}

// For the register at place o of eight in the text's order (7 the last), the fold of each of its
// lanes: lane l is 31 - 4o - l blocks before the last block. kToLastBlock folds it to that block,
// which itself is not folded (its constants are 0); kToEnd folds it to the value of a text that
// ends with that block.
struct LaneFolds {
  alignas(64) std::uint64_t places[8][8];
};
constexpr LaneFolds laneFolds(unsigned bitsMore) {
  LaneFolds folds{};
  for (unsigned place = 0; place < 8; ++place) {
    for (unsigned lane = 0; lane < 4; ++lane) {
      const unsigned bits = 128 * (31 - 4 * place - lane) + bitsMore;
      if (bits == 0) continue;
      const FoldPair pair = foldBy(bits);
      folds.places[place][2 * lane] = pair.low;
      folds.places[place][2 * lane + 1] = pair.high;
    }
  }
  return folds;
}
constexpr LaneFolds kToLastBlock = laneFolds(0);
constexpr LaneFolds kToEnd = laneFolds(32);

// The lanes of the register at a place of the eight, each folded.
ZELVORA_VPCLMUL512_TARGET __m512i foldedFrom(__m512i z, const LaneFolds& folds, unsigned place) {
  const __m512i k = _mm512_load_si512(folds.places[place]);
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(z, k, 0x00),
                          _mm512_clmulepi64_epi128(z, k, 0x11));
}

ZELVORA_VPCLMUL512_TARGET __m128i sumOfLanes(__m512i z, __m128i more) {
  return _mm_ternarylogic_epi64(_mm_xor_si128(laneOf<0>(z), laneOf<1>(z)), laneOf<2>(z),
                                _mm_xor_si128(laneOf<3>(z), more), 0x96);
}

// The registers at the last four places of the eight (and the four before them, if any) to the
// register of the text, when it ends with them; else to its last block, from which the rest of
// the text goes on.
__attribute__((always_inline)) ZELVORA_VPCLMUL512_TARGET inline std::uint32_t registerFrom(
    __m512i z4, __m512i z5, __m512i z6, __m512i z7, const unsigned char* p, std::size_t n,
    __m512i before = _mm512_setzero_si512()) {
  const LaneFolds& folds = n == 0 ? kToEnd : kToLastBlock;
  const __m512i all = _mm512_ternarylogic_epi64(
      _mm512_ternarylogic_epi64(foldedFrom(z4, folds, 4), foldedFrom(z5, folds, 5), before, 0x96),
      foldedFrom(z6, folds, 6), foldedFrom(z7, folds, 7), 0x96);
  if (n == 0) return registerOf(sumOfLanes(all, _mm_setzero_si128()));
  return finish(sumOfLanes(all, laneOf<3>(z7)), p, n);
}

__attribute__((always_inline)) ZELVORA_VPCLMUL512_TARGET inline std::uint32_t registerFrom(
    __m512i z0, __m512i z1, __m512i z2, __m512i z3, __m512i z4, __m512i z5, __m512i z6, __m512i z7,
    const unsigned char* p, std::size_t n) {
  const LaneFolds& folds = n == 0 ? kToEnd : kToLastBlock;
  const __m512i before = _mm512_ternarylogic_epi64(
      _mm512_xor_si512(foldedFrom(z0, folds, 0), foldedFrom(z1, folds, 1)),
      foldedFrom(z2, folds, 2), foldedFrom(z3, folds, 3), 0x96);
  return registerFrom(z4, z5, z6, z7, p, n, before);
}

// A text of one to seven whole 64-byte pieces: each a register at the end of the order, or, of
// four or more, four registers that take the pieces after them as the loop below would.
ZELVORA_VPCLMUL512_TARGET std::uint32_t updateShortVpclmul512(std::uint32_t crc,
                                                              const unsigned char* p,
                                                              std::size_t n) {
  const std::size_t pieces = n / 64;
  const __m512i zero = _mm512_setzero_si512();
  __m512i z0 = _mm512_xor_si512(load512(p), _mm512_setr_epi32(static_cast<int>(crc), 0, 0, 0, 0, 0,
                                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  __m512i z1 = pieces > 1 ? load512(p + 64) : zero;
  __m512i z2 = pieces > 2 ? load512(p + 128) : zero;
  __m512i z3 = pieces > 3 ? load512(p + 192) : zero;
  const __m512i k2048 = constants512(kFold2048);
  if (pieces > 4) z0 = foldInto(z0, k2048, load512(p + 256));
  if (pieces > 5) z1 = foldInto(z1, k2048, load512(p + 320));
  if (pieces > 6) z2 = foldInto(z2, k2048, load512(p + 384));
  p += 64 * pieces;
  n -= 64 * pieces;
  switch (pieces) {
    case 1:
      return registerFrom(zero, zero, zero, z0, p, n);
    case 2:
      return registerFrom(zero, zero, z0, z1, p, n);
    case 3:
      return registerFrom(zero, z0, z1, z2, p, n);
    case 4:
      return registerFrom(z0, z1, z2, z3, p, n);
    case 5:
      return registerFrom(z1, z2, z3, z0, p, n);
    case 6:
      return registerFrom(z2, z3, z0, z1, p, n);
    default:
      return registerFrom(z3, z0, z1, z2, p, n);
  }
}

// Thirty-two blocks at a time in eight registers of four blocks each (the products of 256-bit
// registers run at half the rate per byte on some CPUs that have both). The whole 64-byte pieces
// left after the loop go into the first registers, so that the eight are in the text's order
// from the first not taken; then every lane to the last block at once, and the rest of the text
// from there.
ZELVORA_VPCLMUL512_TARGET std::uint32_t updateVpclmul512(std::uint32_t crc, const unsigned char* p,
                                                         std::size_t n) {
  if (n < 64) return updatePclmul(crc, p, n);
  if (n < 512) return updateShortVpclmul512(crc, p, n);
  __m512i z0 = _mm512_xor_si512(load512(p), _mm512_setr_epi32(static_cast<int>(crc), 0, 0, 0, 0, 0,
                                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  __m512i z1 = load512(p + 64), z2 = load512(p + 128), z3 = load512(p + 192);
  __m512i z4 = load512(p + 256), z5 = load512(p + 320), z6 = load512(p + 384);
  __m512i z7 = load512(p + 448);
  p += 512;
  n -= 512;
  const __m512i k4096 = constants512(foldBy(4096));
  while (n >= 512) {
    // The lines a few iterations on are asked for now, if the text has them: from memory the
    // loads wait less.
    if (n >= kPrefetchDistance + 512) {
      for (std::size_t line = 0; line < 512; line += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(p + kPrefetchDistance + line), _MM_HINT_T0);
      }
    }
    z0 = foldInto(z0, k4096, load512(p));
    z1 = foldInto(z1, k4096, load512(p + 64));
    z2 = foldInto(z2, k4096, load512(p + 128));
    z3 = foldInto(z3, k4096, load512(p + 192));
    z4 = foldInto(z4, k4096, load512(p + 256));
    z5 = foldInto(z5, k4096, load512(p + 320));
    z6 = foldInto(z6, k4096, load512(p + 384));
    z7 = foldInto(z7, k4096, load512(p + 448));
    p += 512;
    n -= 512;
  }
  const std::size_t pieces = n / 64;
  if (pieces > 0) z0 = foldInto(z0, k4096, load512(p));
  if (pieces > 1) z1 = foldInto(z1, k4096, load512(p + 64));
  if (pieces > 2) z2 = foldInto(z2, k4096, load512(p + 128));
  if (pieces > 3) z3 = foldInto(z3, k4096, load512(p + 192));
  if (pieces > 4) z4 = foldInto(z4, k4096, load512(p + 256));
  if (pieces > 5) z5 = foldInto(z5, k4096, load512(p + 320));
  if (pieces > 6) z6 = foldInto(z6, k4096, load512(p + 384));
  p += 64 * pieces;
  n -= 64 * pieces;
  switch (pieces) {
    case 0:
      return registerFrom(z0, z1, z2, z3, z4, z5, z6, z7, p, n);
    case 1:
      return registerFrom(z1, z2, z3, z4, z5, z6, z7, z0, p, n);
    case 2:
      return registerFrom(z2, z3, z4, z5, z6, z7, z0, z1, p, n);
    case 3:
      return registerFrom(z3, z4, z5, z6, z7, z0, z1, z2, p, n);
    case 4:
      return registerFrom(z4, z5, z6, z7, z0, z1, z2, z3, p, n);
    case 5:
      return registerFrom(z5, z6, z7, z0, z1, z2, z3, z4, p, n);
    case 6:
      return registerFrom(z6, z7, z0, z1, z2, z3, z4, z5, p, n);
    default:
      return registerFrom(z7, z0, z1, z2, z3, z4, z5, z6, p, n);
  }
}

#endif  // ZELVORA_X86_KERNELS

struct Implementation {
  kernels::Kernel kernel;
  std::uint32_t (*update)(std::uint32_t crc, const unsigned char* data, std::size_t count);
};

constexpr std::array kImplementations = {
    Implementation{kernels::Kernel::portable, updatePortable},
#ifdef ZELVORA_X86_KERNELS
    Implementation{kernels::Kernel::pclmul, updatePclmul},
    Implementation{kernels::Kernel::vpclmul, updateVpclmul},
    Implementation{kernels::Kernel::vpclmul512, updateVpclmul512},
#endif
};

}  // namespace

std::uint32_t Update(std::uint32_t crc, const unsigned char* data, std::size_t count) {
  return kernels::ActiveOf<kernels::Family::crc32, kImplementations>().update(crc, data, count);
}

}  // namespace zelvora::crc32
