// Kernels of the XOR decipher: the state byte after byte on any CPU, sixteen states at once with
// AVX2.
//
// Over a block of cipher bytes c_0 .. c_15 from the state s, the state before c_j is (all
// mod 2^16, with M = kMultiplier and A = kAddend)
//   s_j = M^j s + sum_{i<j} M^(j-i) c_i + A (1 + M + ... + M^(j-1))
//       = M^j (s + sum_{i<j} M^-i c_i) + K_j,        K_j = A (1 + M + ... + M^(j-1)),
// M being odd and so invertible. The sums are one prefix sum of the lanes c_i M^-i, which does
// not wait for s; only s_16 = M^16 (s + the whole sum) + K_16 links one block to the next.

#include "ciphers/XorKernels.h"

#include <array>

#include "codecs/Kernels.h"

#ifdef ZELVORA_X86_KERNELS
#include <immintrin.h>
#endif

namespace zelvora::xor_cipher {
namespace {

std::uint16_t decipherPortable(std::uint16_t state, const unsigned char* in, unsigned char* out,
                               std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const unsigned char c = in[k];
    out[k] = static_cast<unsigned char>(c ^ (state >> 8));
    state = NextState(state, c);
  }
  return state;
}

#ifdef ZELVORA_X86_KERNELS

// The inverse of an odd number mod 2^16: each Newton step doubles the bits that are right.
constexpr std::uint16_t inverse(std::uint16_t m) {
  std::uint16_t x = m;  // right in three bits: m * m = 1 mod 8
  for (int step = 0; step < 4; ++step) {
    x = static_cast<std::uint16_t>(std::uint32_t{x} * (2u - std::uint32_t{m} * x));
  }
  return x;
}
static_assert(static_cast<std::uint16_t>(std::uint32_t{inverse(kMultiplier)} * kMultiplier) == 1);

struct BlockConstants {
  std::array<std::uint16_t, 16> powers;         // M^j
  std::array<std::uint16_t, 16> inversePowers;  // M^-j
  std::array<std::uint16_t, 16> addends;        // K_j
  std::uint16_t power16;                        // M^16
  std::uint16_t addend16;                       // K_16
};

constexpr BlockConstants kBlock = [] {
  BlockConstants b{};
  std::uint16_t power = 1, inversePower = 1, addend = 0;
  for (std::size_t j = 0; j < 16; ++j) {
    b.powers[j] = power;
    b.inversePowers[j] = inversePower;
    b.addends[j] = addend;
    addend = static_cast<std::uint16_t>(std::uint32_t{addend} * kMultiplier + kAddend);
    power = static_cast<std::uint16_t>(std::uint32_t{power} * kMultiplier);
    inversePower = static_cast<std::uint16_t>(std::uint32_t{inversePower} * inverse(kMultiplier));
  }
  b.power16 = power;
  b.addend16 = addend;
  return b;
}();

#define ZELVORA_AVX2 __attribute__((target("avx2")))

ZELVORA_AVX2 __m256i load16(const std::array<std::uint16_t, 16>& values) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values.data()));
}

// Sixteen bytes per step, one 16-bit lane each. The prefix sum adds each lane to those after
// it within the 128-bit halves (shifts by 2, 4 and 8 bytes), then the low half's total to every
// lane of the high half.
ZELVORA_AVX2 std::uint16_t decipherAvx2(std::uint16_t state, const unsigned char* in,
                                        unsigned char* out, std::size_t count) {
  const __m256i powers = load16(kBlock.powers);
  const __m256i inversePowers = load16(kBlock.inversePowers);
  const __m256i addends = load16(kBlock.addends);
  std::size_t k = 0;
  for (; k + 16 <= count; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    const __m256i terms = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(bytes), inversePowers);
    __m256i sums = _mm256_add_epi16(terms, _mm256_slli_si256(terms, 2));
    sums = _mm256_add_epi16(sums, _mm256_slli_si256(sums, 4));
    sums = _mm256_add_epi16(sums, _mm256_slli_si256(sums, 8));
    const __m256i lowTotal = _mm256_permute2x128_si256(sums, sums, 0x08);  // 0, low half
    sums = _mm256_add_epi16(sums, _mm256_unpackhi_epi64(_mm256_shufflehi_epi16(lowTotal, 0xFF),
                                                        _mm256_shufflehi_epi16(lowTotal, 0xFF)));
    const auto total = static_cast<std::uint16_t>(_mm256_extract_epi16(sums, 15));
    const __m256i before = _mm256_sub_epi16(sums, terms);  // the sums over i < j
    const __m256i states = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_add_epi16(before, _mm256_set1_epi16(static_cast<short>(state))),
                           powers),
        addends);
    const __m256i high = _mm256_srli_epi16(states, 8);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(high, high), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     _mm_xor_si128(_mm256_castsi256_si128(packed), bytes));
    state = static_cast<std::uint16_t>(std::uint32_t{static_cast<std::uint16_t>(state + total)} *
                                           kBlock.power16 +
                                       kBlock.addend16);
  }
  return decipherPortable(state, in + k, out + k, count - k);
}

#endif  // ZELVORA_X86_KERNELS

struct Implementation {
  kernels::Kernel kernel;
  std::uint16_t (*decipher)(std::uint16_t state, const unsigned char* in, unsigned char* out,
                            std::size_t count);
};

constexpr std::array kImplementations = {
    Implementation{kernels::Kernel::portable, decipherPortable},
#ifdef ZELVORA_X86_KERNELS
    Implementation{kernels::Kernel::avx2, decipherAvx2},
#endif
};

}  // namespace

std::uint16_t Decipher(std::uint16_t state, const unsigned char* in, unsigned char* out,
                       std::size_t count) {
  return kernels::ActiveOf<kernels::Family::xorKey, kImplementations>().decipher(state, in, out,
                                                                                 count);
}

}  // namespace zelvora::xor_cipher
