#pragma once

// The kernels of the digit checks and of the removal of spaces (internal to the codecs library,
// its tests and the benchmark; family checks of codecs/Kernels.h).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::checks {

// A set of bytes below 0x80, by the row of their low four bits: bit h of rows[l] is set when
// the byte h * 16 + l belongs to it.
struct ByteSet {
  std::array<unsigned char, 16> rows{};

  constexpr void add(unsigned char byte) {
    if (byte < 0x80)
      rows[byte & 15] = static_cast<unsigned char>(rows[byte & 15] | 1 << (byte >> 4));
  }
  constexpr bool contains(unsigned char byte) const {
    return byte < 0x80 && (rows[byte & 15] >> (byte >> 4) & 1) != 0;
  }
};

// True when every byte of text belongs to the set (an empty text too).
bool AllIn(const ByteSet& set, std::string_view text);

// Appends the bytes of text other than the space (0x20), in order.
void AppendWithoutSpaces(std::string& out, std::string_view text);

// The text with its spaces removed: the text itself when it has none, else a copy made in
// storage.
std::string_view WithoutSpaces(std::string_view text, std::string& storage);

}  // namespace zelvora::checks
