// MD5: 64-byte blocks, four rounds of sixteen steps each.

#include "ciphers/MD5.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codecs/Progress.h"

namespace zelvora {
namespace {

// Step i adds kSine[i] = floor(|sin(i + 1)| * 2^32).
constexpr std::array<std::uint32_t, 64> kSine = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

// Left-rotation amounts: four per round, repeated over the round's sixteen steps.
constexpr std::array<std::array<int, 4>, 4> kRotation = {{
    {7, 12, 17, 22},
    {5, 9, 14, 20},
    {4, 11, 16, 23},
    {6, 10, 15, 21},
}};

// Message word of step i of each round: i, 5i + 1, 3i + 5 and 7i, modulo 16.
constexpr std::array<std::array<int, 16>, 4> kWordOrder = [] {
  std::array<std::array<int, 16>, 4> order{};
  for (int i = 0; i < 16; ++i) {
    order[0][i] = i;
    order[1][i] = (5 * i + 1) % 16;
    order[2][i] = (3 * i + 5) % 16;
    order[3][i] = (7 * i) % 16;
  }
  return order;
}();

constexpr std::array<std::uint32_t, 4> kInitialChaining = {0x67452301, 0xEFCDAB89, 0x98BADCFE,
                                                           0x10325476};

// Zeros that the optimiser cannot drop as dead stores: every write goes through a volatile lvalue.
void wipe(void* memory, std::size_t size) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(memory);
  for (std::size_t k = 0; k < size; ++k) bytes[k] = 0;
}

constexpr std::uint32_t rotateLeft(std::uint32_t x, int n) {
  return x << n | x >> (32 - n);
}

std::uint32_t word(const unsigned char* block, int k) {
  std::uint32_t v;
  std::memcpy(&v, block + 4 * k, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

// Step i: a = b + ((a + f + x[k] + kSine[i]) <<< s), with k and s from kWordOrder and
// kRotation; every index is a constant, so each step compiles to its own constants. The sum is
// formed with the message word and the constant first, since they do not wait for the previous
// step; in round 2 the part of G that does not depend on b is added before the part that
// does.
//   F = (b & c) | (~b & d), computed as d ^ (b & (c ^ d))
//   G = (b & d) | (c & ~d), whose two terms share no bit, so computed as (c & ~d) + (b & d)
//   H = b ^ c ^ d
//   I = c ^ (b | ~d)
#define ZELVORA_MD5_F(a, b, c, d, i)                           \
  a += word(block, kWordOrder[(i) / 16][(i) % 16]) + kSine[i]; \
  a += (d) ^ ((b) & ((c) ^ (d)));                              \
  a = rotateLeft(a, kRotation[(i) / 16][(i) % 4]) + (b)
#define ZELVORA_MD5_G(a, b, c, d, i)                                          \
  a += word(block, kWordOrder[(i) / 16][(i) % 16]) + kSine[i] + ((c) & ~(d)); \
  a += (b) & (d);                                                             \
  a = rotateLeft(a, kRotation[(i) / 16][(i) % 4]) + (b)
#define ZELVORA_MD5_H(a, b, c, d, i)                           \
  a += word(block, kWordOrder[(i) / 16][(i) % 16]) + kSine[i]; \
  a += (b) ^ (c) ^ (d);                                        \
  a = rotateLeft(a, kRotation[(i) / 16][(i) % 4]) + (b)
#define ZELVORA_MD5_I(a, b, c, d, i)                           \
  a += word(block, kWordOrder[(i) / 16][(i) % 16]) + kSine[i]; \
  a += (c) ^ ((b) | ~(d));                                     \
  a = rotateLeft(a, kRotation[(i) / 16][(i) % 4]) + (b)

// One 64-byte block into the chaining words, read in place; the block's words are
// little-endian. The sixty-four steps are written out, the four words taking turns as a.
void transformBlock(std::array<std::uint32_t, 4>& chaining, const unsigned char* block) {
  std::uint32_t a = chaining[0], b = chaining[1], c = chaining[2], d = chaining[3];

  ZELVORA_MD5_F(a, b, c, d, 0);
  ZELVORA_MD5_F(d, a, b, c, 1);
  ZELVORA_MD5_F(c, d, a, b, 2);
  ZELVORA_MD5_F(b, c, d, a, 3);
  ZELVORA_MD5_F(a, b, c, d, 4);
  ZELVORA_MD5_F(d, a, b, c, 5);
  ZELVORA_MD5_F(c, d, a, b, 6);
  ZELVORA_MD5_F(b, c, d, a, 7);
  ZELVORA_MD5_F(a, b, c, d, 8);
  ZELVORA_MD5_F(d, a, b, c, 9);
  ZELVORA_MD5_F(c, d, a, b, 10);
  ZELVORA_MD5_F(b, c, d, a, 11);
  ZELVORA_MD5_F(a, b, c, d, 12);
  ZELVORA_MD5_F(d, a, b, c, 13);
  ZELVORA_MD5_F(c, d, a, b, 14);
  ZELVORA_MD5_F(b, c, d, a, 15);

  ZELVORA_MD5_G(a, b, c, d, 16);
  ZELVORA_MD5_G(d, a, b, c, 17);
  ZELVORA_MD5_G(c, d, a, b, 18);
  ZELVORA_MD5_G(b, c, d, a, 19);
  ZELVORA_MD5_G(a, b, c, d, 20);
  ZELVORA_MD5_G(d, a, b, c, 21);
  ZELVORA_MD5_G(c, d, a, b, 22);
  ZELVORA_MD5_G(b, c, d, a, 23);
  ZELVORA_MD5_G(a, b, c, d, 24);
  ZELVORA_MD5_G(d, a, b, c, 25);
  ZELVORA_MD5_G(c, d, a, b, 26);
  ZELVORA_MD5_G(b, c, d, a, 27);
  ZELVORA_MD5_G(a, b, c, d, 28);
  ZELVORA_MD5_G(d, a, b, c, 29);
  ZELVORA_MD5_G(c, d, a, b, 30);
  ZELVORA_MD5_G(b, c, d, a, 31);

  ZELVORA_MD5_H(a, b, c, d, 32);
  ZELVORA_MD5_H(d, a, b, c, 33);
  ZELVORA_MD5_H(c, d, a, b, 34);
  ZELVORA_MD5_H(b, c, d, a, 35);
  ZELVORA_MD5_H(a, b, c, d, 36);
  ZELVORA_MD5_H(d, a, b, c, 37);
  ZELVORA_MD5_H(c, d, a, b, 38);
  ZELVORA_MD5_H(b, c, d, a, 39);
  ZELVORA_MD5_H(a, b, c, d, 40);
  ZELVORA_MD5_H(d, a, b, c, 41);
  ZELVORA_MD5_H(c, d, a, b, 42);
  ZELVORA_MD5_H(b, c, d, a, 43);
  ZELVORA_MD5_H(a, b, c, d, 44);
  ZELVORA_MD5_H(d, a, b, c, 45);
  ZELVORA_MD5_H(c, d, a, b, 46);
  ZELVORA_MD5_H(b, c, d, a, 47);

  ZELVORA_MD5_I(a, b, c, d, 48);
  ZELVORA_MD5_I(d, a, b, c, 49);
  ZELVORA_MD5_I(c, d, a, b, 50);
  ZELVORA_MD5_I(b, c, d, a, 51);
  ZELVORA_MD5_I(a, b, c, d, 52);
  ZELVORA_MD5_I(d, a, b, c, 53);
  ZELVORA_MD5_I(c, d, a, b, 54);
  ZELVORA_MD5_I(b, c, d, a, 55);
  ZELVORA_MD5_I(a, b, c, d, 56);
  ZELVORA_MD5_I(d, a, b, c, 57);
  ZELVORA_MD5_I(c, d, a, b, 58);
  ZELVORA_MD5_I(b, c, d, a, 59);
  ZELVORA_MD5_I(a, b, c, d, 60);
  ZELVORA_MD5_I(d, a, b, c, 61);
  ZELVORA_MD5_I(c, d, a, b, 62);
  ZELVORA_MD5_I(b, c, d, a, 63);

  chaining[0] += a;
  chaining[1] += b;
  chaining[2] += c;
  chaining[3] += d;
}

#undef ZELVORA_MD5_F
#undef ZELVORA_MD5_G
#undef ZELVORA_MD5_H
#undef ZELVORA_MD5_I

}  // namespace

MD5Hasher::MD5Hasher() : chaining_(kInitialChaining) {}

MD5Hasher::~MD5Hasher() {
  wipe(this, sizeof *this);
}

void MD5Hasher::update(std::string_view piece) {
  const auto* data = reinterpret_cast<const unsigned char*>(piece.data());
  std::size_t count = piece.size();
  if (count == 0) return;
  const std::size_t held = length_ % 64;
  length_ += count;
  if (held > 0) {
    const std::size_t taken = std::min(count, 64 - held);
    std::memcpy(block_.data() + held, data, taken);
    if (held + taken < 64) return;
    transformBlock(chaining_, block_.data());
    data += taken;
    count -= taken;
  }
  // Whole blocks are read where they stand.
  for (; count >= 64; data += 64, count -= 64) transformBlock(chaining_, data);
  if (count > 0) std::memcpy(block_.data(), data, count);
}

MD5DigestBytes MD5Hasher::finish() {
  // The final block (or two): the tail, 0x80, zeros up to 56 modulo 64, then the bit count as a
  // 64-bit little-endian number.
  const std::size_t tail = length_ % 64;
  const std::uint64_t bitCount = length_ * 8;
  std::memset(block_.data() + tail, 0, 64 - tail);
  block_[tail] = 0x80;
  if (tail >= 56) {
    transformBlock(chaining_, block_.data());
    block_.fill(0);
  }
  for (int k = 0; k < 8; ++k) block_[56 + k] = static_cast<unsigned char>(bitCount >> (8 * k));
  transformBlock(chaining_, block_.data());

  MD5DigestBytes digest;
  for (int word = 0; word < 4; ++word) {
    for (int k = 0; k < 4; ++k) {
      digest[4 * word + k] = static_cast<unsigned char>(chaining_[word] >> (8 * k));
    }
  }
  wipe(this, sizeof *this);
  return digest;
}

// A block at a time, reporting its progress; the hasher overwrites its state however the digest
// ends, a Cancelled from a report included.
MD5DigestBytes MD5Digest(std::string_view text) {
  MD5Hasher hasher;
  ProgressMeter meter(text.size());
  meter.blocks(text.size(), 64, [&](std::size_t from, std::size_t to) {
    hasher.update(text.substr(from, to - from));
  });
  const MD5DigestBytes digest = hasher.finish();
  meter.finish();
  return digest;
}

std::string MD5ToHex(const MD5DigestBytes& digest) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (const unsigned char b : digest) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 0x0F]);
  }
  return text;
}

}  // namespace zelvora
