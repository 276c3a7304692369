#pragma once

// The key stream of the XOR cipher and the kernels of its decipher (internal to the ciphers
// library, its tests and the benchmark; family xorKey of codecs/Kernels.h).

#include <cstddef>
#include <cstdint>

namespace zelvora::xor_cipher {

// The key stream is a 16-bit state whose high byte is XORed into each text byte; after each byte
// the state becomes ((s + cipher byte) * kMultiplier + kAddend) mod 65536. Without the feedback
// term this is a linear congruential generator modulo 2^16, and these constants give it its full
// period of 65536 (the addend is odd, the multiplier is 1 mod 4), so no key falls into a short
// cycle; the multiplier's bits are spread over both bytes so that every bit of the state reaches
// the high byte, the only one used.
inline constexpr std::uint16_t kMultiplier = 0x6F25;  // 28453, = 1 mod 4
inline constexpr std::uint16_t kAddend = 0x3657;      // 13911, odd

// The state after the cipher byte c.
constexpr std::uint16_t NextState(std::uint16_t state, unsigned char c) {
  return static_cast<std::uint16_t>((std::uint32_t{state} + c) * kMultiplier + kAddend);
}

// Deciphers count bytes from the state (in may equal out) and returns the state after them:
// out[k] = in[k] ^ (s >> 8), where s is the state before in[k]. Enciphering feeds back what it
// writes, so it is one step after another; deciphering feeds back what it reads, so its states
// follow from the cipher text alone and a kernel may compute many at once.
std::uint16_t Decipher(std::uint16_t state, const unsigned char* in, unsigned char* out,
                       std::size_t count);

}  // namespace zelvora::xor_cipher
