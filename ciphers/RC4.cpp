// The RC4 key schedule and output generator.

#include "ciphers/RC4.h"

#include <utility>

#include "codecs/Error.h"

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

void RC4Crypt(RC4State& state, const unsigned char* input, unsigned char* output,
              std::size_t count) {
  auto& s = state.S;
  unsigned char i = 0;
  unsigned char j = 0;
  for (std::size_t k = 0; k < count; ++k) {
    i = static_cast<unsigned char>(i + 1);
    j = static_cast<unsigned char>(j + s[i]);
    std::swap(s[i], s[j]);
    output[k] = input[k] ^ s[static_cast<unsigned char>(s[i] + s[j])];
  }
}

}  // namespace zelvora
