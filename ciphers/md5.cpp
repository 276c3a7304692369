// MD5: 64-byte blocks, four rounds of sixteen steps each.

#include "ciphers/MD5.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

struct MD5Context {
  std::array<std::uint32_t, 4> chaining;
  std::uint64_t bitCount;
  std::array<unsigned char, 64> buffer;
};

// Zeros that the optimiser cannot drop as dead stores: every write goes through a volatile lvalue.
void wipe(void* memory, std::size_t size) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(memory);
  for (std::size_t k = 0; k < size; ++k) bytes[k] = 0;
}

constexpr std::uint32_t rotateLeft(std::uint32_t x, int n) {
  return x << n | x >> (32 - n);
}

// One 64-byte block into the chaining words; the block's words are little-endian.
void transformBlock(std::array<std::uint32_t, 4>& chaining, const unsigned char* block) {
  std::array<std::uint32_t, 16> x;
  for (int k = 0; k < 16; ++k) {
    x[k] = std::uint32_t{block[4 * k]} | std::uint32_t{block[4 * k + 1]} << 8 |
           std::uint32_t{block[4 * k + 2]} << 16 | std::uint32_t{block[4 * k + 3]} << 24;
  }
  std::uint32_t a = chaining[0], b = chaining[1], c = chaining[2], d = chaining[3];
  for (int step = 0; step < 64; ++step) {
    const int round = step / 16;
    std::uint32_t f;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        break;  // F
      case 1:
        f = (b & d) | (c & ~d);
        break;  // G
      case 2:
        f = b ^ c ^ d;
        break;  // H
      default:
        f = c ^ (b | ~d);
        break;  // I
    }
    const std::uint32_t sum = a + f + kSine[step] + x[kWordOrder[round][step % 16]];
    a = d;
    d = c;
    c = b;
    b = b + rotateLeft(sum, kRotation[round][step % 4]);
  }
  chaining[0] += a;
  chaining[1] += b;
  chaining[2] += c;
  chaining[3] += d;
  wipe(x.data(), sizeof x);
}

}  // namespace

MD5DigestBytes MD5Digest(std::string_view text) {
  MD5Context context{kInitialChaining, std::uint64_t{text.size()} * 8, {}};
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t whole = text.size() / 64 * 64;
  for (std::size_t offset = 0; offset < whole; offset += 64) {
    transformBlock(context.chaining, data + offset);
  }

  // The final block (or two): the tail, 0x80, zeros up to 56 modulo 64, then the bit count as a
  // 64-bit little-endian number.
  const std::size_t tail = text.size() - whole;
  if (tail > 0) std::memcpy(context.buffer.data(), data + whole, tail);
  context.buffer[tail] = 0x80;
  if (tail >= 56) {
    transformBlock(context.chaining, context.buffer.data());
    context.buffer.fill(0);
  }
  for (int k = 0; k < 8; ++k) {
    context.buffer[56 + k] = static_cast<unsigned char>(context.bitCount >> (8 * k));
  }
  transformBlock(context.chaining, context.buffer.data());

  MD5DigestBytes digest;
  for (int word = 0; word < 4; ++word) {
    for (int k = 0; k < 4; ++k) {
      digest[4 * word + k] = static_cast<unsigned char>(context.chaining[word] >> (8 * k));
    }
  }
  wipe(&context, sizeof context);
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
