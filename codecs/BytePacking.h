#pragma once

// Tables of the byte shuffles that pack the kept bytes of an 8-byte group to its start, shared
// by the kernels that drop bytes (internal to the codecs library).

#include <array>
#include <bit>

namespace zelvora {

// kPackIndexes[keep]: the shuffle that moves the bytes of an 8-byte group whose bits are set in
// keep to its start, in order (0x80, which a shuffle reads as zero, fills the rest);
// kKeptCounts[keep]: how many there are.
inline constexpr std::array<std::array<unsigned char, 8>, 256> kPackIndexes = [] {
  std::array<std::array<unsigned char, 8>, 256> table{};
  for (unsigned keep = 0; keep < 256; ++keep) {
    unsigned k = 0;
    for (unsigned b = 0; b < 8; ++b) {
      if ((keep >> b & 1) != 0) table[keep][k++] = static_cast<unsigned char>(b);
    }
    for (; k < 8; ++k) table[keep][k] = 0x80;
  }
  return table;
}();
inline constexpr std::array<unsigned char, 256> kKeptCounts = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned keep = 0; keep < 256; ++keep) {
    table[keep] = static_cast<unsigned char>(std::popcount(keep));
  }
  return table;
}();

}  // namespace zelvora
