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
constexpr FoldPair kFold1024 = foldBy(1024);  // eight blocks on: the 4-way 256-bit loop
constexpr FoldPair kFold2048 = foldBy(2048);  // sixteen blocks on: the 4-way 512-bit loop

// The register of the 16 bytes of a block from a zero register: block * x^32 mod P.
std::uint32_t reduceBlock(const unsigned char* block16) {
  return updatePortable(0, block16, 16);
}

__attribute__((target("pclmul,sse4.1"))) __m128i fold(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

__attribute__((target("pclmul,sse4.1"))) __m128i constants(FoldPair pair) {
  return _mm_set_epi64x(static_cast<long long>(pair.high), static_cast<long long>(pair.low));
}

__attribute__((target("pclmul,sse4.1"))) __m128i load128(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// From one accumulator to the register: the remaining whole blocks, then the tail bytes.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t finish(__m128i x, const unsigned char* p,
                                                              std::size_t n) {
  const __m128i k128 = constants(kFold128);
  while (n >= 16) {
    x = _mm_xor_si128(fold(x, k128), load128(p));
    p += 16;
    n -= 16;
  }
  alignas(16) unsigned char block[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(block), x);
  return updatePortable(reduceBlock(block), p, n);
}

__attribute__((target("pclmul,sse4.1"))) std::uint32_t updatePclmul(std::uint32_t crc,
                                                                    const unsigned char* p,
                                                                    std::size_t n) {
  if (n < 64) return updatePortable(crc, p, n);
  __m128i x0 = _mm_xor_si128(load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = load128(p + 16);
  __m128i x2 = load128(p + 32);
  __m128i x3 = load128(p + 48);
  p += 64;
  n -= 64;
  const __m128i k512 = constants(kFold512);
  while (n >= 64) {
    x0 = _mm_xor_si128(fold(x0, k512), load128(p));
    x1 = _mm_xor_si128(fold(x1, k512), load128(p + 16));
    x2 = _mm_xor_si128(fold(x2, k512), load128(p + 32));
    x3 = _mm_xor_si128(fold(x3, k512), load128(p + 48));
    p += 64;
    n -= 64;
  }
  x3 = _mm_xor_si128(x3, fold(x0, constants(kFold384)));
  x3 = _mm_xor_si128(x3, fold(x1, constants(kFold256)));
  x3 = _mm_xor_si128(x3, fold(x2, constants(kFold128)));
  return finish(x3, p, n);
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

// Eight blocks at a time in four registers of two blocks each.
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
  // Each lane of a register is two blocks before the same lane of the next register.
  const __m256i k256 = constants256(kFold256);
  y1 = _mm256_xor_si256(y1, fold256(y0, k256));
  y2 = _mm256_xor_si256(y2, fold256(y1, k256));
  y3 = _mm256_xor_si256(y3, fold256(y2, k256));
  const __m128i x = _mm_xor_si128(_mm256_extracti128_si256(y3, 1),
                                  fold(_mm256_castsi256_si128(y3), constants(kFold128)));
  return finish(x, p, n);
}

#define ZELVORA_VPCLMUL512_TARGET __attribute__((target("vpclmulqdq,avx512f,avx2,pclmul,sse4.1")))

ZELVORA_VPCLMUL512_TARGET __m512i fold512(__m512i a, __m512i k) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(a, k, 0x00),
                          _mm512_clmulepi64_epi128(a, k, 0x11));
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

// Sixteen blocks at a time in four registers of four blocks each (the products of 256-bit
// registers run at half the rate per byte on some CPUs that have both).
ZELVORA_VPCLMUL512_TARGET std::uint32_t updateVpclmul512(std::uint32_t crc, const unsigned char* p,
                                                         std::size_t n) {
  if (n < 512) return updateVpclmul(crc, p, n);
  __m512i z0 = _mm512_xor_si512(load512(p), _mm512_setr_epi32(static_cast<int>(crc), 0, 0, 0, 0, 0,
                                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  __m512i z1 = load512(p + 64);
  __m512i z2 = load512(p + 128);
  __m512i z3 = load512(p + 192);
  p += 256;
  n -= 256;
  const __m512i k2048 = constants512(kFold2048);
  while (n >= 256) {
    z0 = _mm512_xor_si512(fold512(z0, k2048), load512(p));
    z1 = _mm512_xor_si512(fold512(z1, k2048), load512(p + 64));
    z2 = _mm512_xor_si512(fold512(z2, k2048), load512(p + 128));
    z3 = _mm512_xor_si512(fold512(z3, k2048), load512(p + 192));
    p += 256;
    n -= 256;
  }
  // Each lane of a register is four blocks before the same lane of the next register; then the
  // four lanes of the last, each one block before the next.
  const __m512i k512 = constants512(kFold512);
  z1 = _mm512_xor_si512(z1, fold512(z0, k512));
  z2 = _mm512_xor_si512(z2, fold512(z1, k512));
  z3 = _mm512_xor_si512(z3, fold512(z2, k512));
  __m128i x = laneOf<3>(z3);
  x = _mm_xor_si128(x, fold(laneOf<2>(z3), constants(kFold128)));
  x = _mm_xor_si128(x, fold(laneOf<1>(z3), constants(kFold256)));
  x = _mm_xor_si128(x, fold(laneOf<0>(z3), constants(kFold384)));
  return finish(x, p, n);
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
