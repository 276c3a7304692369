#pragma once

// Byte strings for round trips and cross-checks: every byte value, and random bytes that are the
// same on every run.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace zelvora {

// The 256 byte values 0x00 to 0xFF, in order.
inline std::string AllBytes() {
  std::string bytes(256, '\0');
  for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>(b);
  return bytes;
}

// `size` bytes of any value, drawn eight at a time from a 64-bit Mersenne Twister seeded with
// `seed`, so that 64 MiB take a fraction of a second.
inline std::string RandomBytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t word = generator();
    for (std::size_t b = 0; b < 8 && i + b < size; ++b) {
      bytes[i + b] = static_cast<char>(word >> (8 * b));
    }
  }
  return bytes;
}

}  // namespace zelvora
