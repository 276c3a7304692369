#pragma once

// The AVX2 steps between bytes and six-bit values that the Base64 and Base8 kernels share
// (internal to the codecs library; x86-64 builds only).

#include <immintrin.h>

#include <cstddef>

namespace zelvora::six_bit {

// The 32 six-bit values of 24 bytes, one per byte, in order: the bytes are read in two 128-bit
// halves of 12 (the second load reads 16 bytes from p + 12, four past the 24); each group of
// three bytes s0 s1 s2 is spread over a 32-bit lane as s1 s0 s2 s1, from which two
// multiplications move each six-bit field of aaaaaabb bbbbcccc ccdddddd to a byte of its own (a in
// byte 0, b in byte 1, c in byte 2, d in byte 3).
__attribute__((target("avx2"))) inline __m256i SpreadValues(const unsigned char* p) {
  const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0,
                                          2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
  const __m256i in =
      _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), spread);
  const __m256i ac = _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0FC0FC00)),
                                        _mm256_set1_epi32(0x04000040));
  const __m256i bd = _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003F03F0)),
                                        _mm256_set1_epi32(0x01000010));
  return _mm256_or_si256(ac, bd);
}

// 32 six-bit values, one per byte, packed into the low 24 bytes: aaaaaa bbbbbb -> 12 bits per
// 16 by a multiply-add, then 24 bits per 32, high byte first after the shuffle, and the two
// halves' 12 bytes moved together.
__attribute__((target("avx2"))) inline __m256i PackValues(__m256i values) {
  const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2,
                                        1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
  const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, pack),
                                     _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
}

}  // namespace zelvora::six_bit
