// The RC4 key schedule and output generator.

#include "ciphers/RC4.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "codecs/Error.h"
#include "codecs/Progress.h"

namespace zelvora {

void RC4Init(RC4State& state, std::string_view key) {
  if (key.empty() || key.size() > 256) throw Error("RC4: Invalid key length");
  auto& s = state.S;
  for (std::size_t i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  unsigned char j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    // The key is repeated to 256 bytes; j wraps modulo 256 as an unsigned byte.
    j = static_cast<unsigned char>(j + s[i] + static_cast<unsigned char>(key[i % key.size()]));
    std::swap(s[i], s[j]);
  }
}

namespace {

// The generator over a permutation of any element type; i and j stay in registers as bytes, so
// the step from one j to the next is a single 8-bit add (masking a wider j put a second operation
// on that chain: 614 MB/s against 650 at 64 MiB). Eight key stream bytes are gathered into one word
// and XORed over eight input bytes at once.
template <typename Element>
void generate(Element* s, RC4Position& position, const unsigned char* input, unsigned char* output,
              std::size_t count) {
  unsigned char i = position.i;
  unsigned char j = position.j;
  auto next = [&]() -> unsigned {
    ++i;
    const unsigned x = s[i];
    j = static_cast<unsigned char>(j + x);
    const unsigned y = s[j];
    s[i] = static_cast<Element>(y);
    s[j] = static_cast<Element>(x);
    return s[static_cast<unsigned char>(x + y)];
  };
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    std::uint64_t stream = 0;
    for (int b = 0; b < 8; ++b) stream |= std::uint64_t{next()} << (8 * b);
    std::uint64_t text;
    std::memcpy(&text, input + k, 8);
    if constexpr (std::endian::native == std::endian::big) stream = __builtin_bswap64(stream);
    text ^= stream;
    std::memcpy(output + k, &text, 8);
  }
  for (; k < count; ++k) output[k] = static_cast<unsigned char>(input[k] ^ next());
  position.i = i;
  position.j = j;
}

}  // namespace

// Long runs work on a copy of the permutation in 32-bit elements (byte stores into a table that
// is read right after would wait on each other), copied back at the end with the indices, so a
// Cancelled from a progress report on the way leaves the state and position as they were given.
void RC4Continue(RC4State& state, RC4Position& position, const unsigned char* input,
                 unsigned char* output, std::size_t count) {
  ProgressMeter meter(count);
  if (count < 1024) {
    generate(state.S.data(), position, input, output, count);
  } else {
    std::array<unsigned, 256> wide;
    for (std::size_t k = 0; k < 256; ++k) wide[k] = state.S[k];
    RC4Position moving = position;
    meter.blocks(count, 8, [&](std::size_t from, std::size_t to) {
      generate(wide.data(), moving, input + from, output + from, to - from);
    });
    for (std::size_t k = 0; k < 256; ++k) state.S[k] = static_cast<unsigned char>(wide[k]);
    position = moving;
  }
  meter.finish();
}

void RC4Crypt(RC4State& state, const unsigned char* input, unsigned char* output,
              std::size_t count) {
  RC4Position start;
  RC4Continue(state, start, input, output, count);
}

}  // namespace zelvora
