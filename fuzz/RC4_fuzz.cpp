// RC4Init with a key of any length, 0 to 319 bytes: a length outside 1-256 is refused with its
// one message before the state is touched; any other key gives a permutation, and RC4Crypt over
// the same state deciphers what it enciphered, in place or not.

#include <algorithm>
#include <string>
#include <vector>

#include "ciphers/RC4.h"
#include "codecs/Error.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::size_t keyLength = (input.byte() | input.byte() << 8) % 320;
  std::string key(input.bytes(keyLength));
  key.resize(keyLength, '\x5A');  // too little input: the rest of the key is one filler byte
  const std::string_view text = input.rest();

  RC4State state;
  for (std::size_t i = 0; i < state.S.size(); ++i) state.S[i] = static_cast<unsigned char>(i * 7);
  const RC4State before = state;
  bool refused = false;
  try {
    RC4Init(state, key);
  } catch (const Error& error) {
    FUZZ_CHECK(std::string_view(error.what()) == "RC4: Invalid key length");
    refused = true;
  }
  FUZZ_CHECK(refused == (keyLength < 1 || keyLength > 256));
  if (refused) {
    FUZZ_CHECK(state.S == before.S);
    return 0;
  }
  std::array<unsigned char, 256> sorted = state.S;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < sorted.size(); ++i) FUZZ_CHECK(sorted[i] == i);

  const auto* plain = reinterpret_cast<const unsigned char*>(text.data());
  std::vector<unsigned char> cipher(text.size()), back(text.size());
  RC4State encrypting = state, decrypting = state, inPlace = state;
  RC4Crypt(encrypting, plain, cipher.data(), text.size());
  RC4Crypt(decrypting, cipher.data(), back.data(), back.size());
  FUZZ_CHECK(std::equal(back.begin(), back.end(), plain));
  std::vector<unsigned char> buffer(plain, plain + text.size());
  RC4Crypt(inPlace, buffer.data(), buffer.data(), buffer.size());
  FUZZ_CHECK(buffer == cipher);
  FUZZ_CHECK(inPlace.S == encrypting.S);
  RC4State untouched = state;
  RC4Crypt(untouched, plain, buffer.data(), 0);
  FUZZ_CHECK(untouched.S == state.S);
  return 0;
}
