#pragma once

// What the kernel files share (internal to the codecs library): how results reach a string (a
// chunk of input at a time into a buffer on the stack, then appended, so the result string is
// written once), the shape of a family of whole groups, and the tables that read a group's
// digits.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "codecs/ConvBaseX.h"
#include "codecs/Kernels.h"

namespace zelvora {

// Appends, for each chunk of at most kChunk of the count units at in, the bytes that
// write(buffer, chunk, n, left) writes to the buffer (at most kBuffer) and returns the number of;
// left is the number of units from the chunk to the end, which a kernel may read ahead into.
template <std::size_t kChunk, std::size_t kBuffer, typename Unit, typename Write>
void AppendByChunks(std::string& out, const Unit* in, std::size_t count, Write write) {
  char buffer[kBuffer];
  for (std::size_t i = 0; i < count; i += kChunk) {
    const std::size_t n = std::min(kChunk, count - i);
    out.append(buffer, write(buffer, in + i, n, count - i));
  }
}

// The kernels of a family that turns whole groups of bytes into digits and back.
struct GroupKernel {
  kernels::Kernel kernel;
  // Writes the digits of count bytes (whole groups) at p, of which `readable` may be read;
  // returns how many.
  std::size_t (*encode)(char* out, const unsigned char* p, std::size_t count, std::size_t readable);
  // Writes the bytes of length characters (whole groups) at p; returns how many.
  std::size_t (*decode)(char* out, const unsigned char* p, std::size_t length);
};

// The appending of whole groups both ways through a family's active kernel, 4096 digits per
// chunk; a kernel may store up to kGroupSlack bytes past the bytes it decodes.
inline constexpr std::size_t kGroupSlack = 8;

template <kernels::Family family, const auto& implementations, std::size_t kGroupBytes,
          std::size_t kGroupDigits>
void AppendEncodedGroups(std::string& out, const unsigned char* data, std::size_t count) {
  constexpr std::size_t kGroups = 4096 / kGroupDigits;
  AppendByChunks<kGroups * kGroupBytes, kGroups * kGroupDigits>(
      out, data, count, kernels::ActiveOf<family, implementations>().encode);
}

template <kernels::Family family, const auto& implementations, std::size_t kGroupBytes,
          std::size_t kGroupDigits>
void AppendDecodedGroups(std::string& out, std::string_view text) {
  constexpr std::size_t kGroups = 4096 / kGroupDigits;
  const auto decode = kernels::ActiveOf<family, implementations>().decode;
  AppendByChunks<kGroups * kGroupDigits, kGroups * kGroupBytes + kGroupSlack>(
      out, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
      [&](char* buffer, const unsigned char* p, std::size_t n, std::size_t) {
        return decode(buffer, p, n);
      });
}

// placed[k][c]: the low kBits bits of c's BaseXValue placed as the k-th of a group's kDigits
// digits, the first the most significant, so that a group's value is the OR of its digits'
// entries.
template <typename Word, unsigned kBits, unsigned kDigits>
constexpr std::array<std::array<Word, 256>, kDigits> PlacedBaseXDigits() {
  std::array<std::array<Word, 256>, kDigits> tables{};
  for (unsigned c = 0; c < 256; ++c) {
    const Word v = BaseXValue(static_cast<unsigned char>(c)) & ((1u << kBits) - 1);
    for (unsigned k = 0; k < kDigits; ++k) tables[k][c] = v << (kBits * (kDigits - 1 - k));
  }
  return tables;
}

}  // namespace zelvora
