#pragma once

// The RC4 stream cipher: a key schedule over a key of 1 to 256 bytes and the output generator.

#include <array>
#include <cstddef>
#include <string_view>

namespace zelvora {

// The RC4 permutation. The generator's two indices are not part of it: every RC4Crypt starts
// them at 0, so each call begins its key stream from the state it is given.
struct RC4State {
  std::array<unsigned char, 256> S{};
};

// Fills `state` by the key schedule from the bytes of `key`. Raises Error("RC4: Invalid key
// length") before touching `state` when the key has fewer than 1 or more than 256 bytes.
void RC4Init(RC4State& state, std::string_view key);

// XORs the next `count` bytes of key stream over input[0..count) into output[0..count),
// advancing the permutation. The same call enciphers and deciphers; input may equal output.
void RC4Crypt(RC4State& state, const unsigned char* input, unsigned char* output,
              std::size_t count);

// The generator's two indices, for a text ciphered in pieces: RC4Continue over the same state and
// position with each piece in order gives the bytes one RC4Crypt gives over their concatenation
// (a fresh position is where RC4Crypt starts).
struct RC4Position {
  unsigned char i = 0;
  unsigned char j = 0;
};
void RC4Continue(RC4State& state, RC4Position& position, const unsigned char* input,
                 unsigned char* output, std::size_t count);

}  // namespace zelvora
