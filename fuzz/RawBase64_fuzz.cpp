// RawBase64Encode and RawBase64Decode: unpadded, ceil(4n / 3) characters, decoded back whole or
// by any number of whole groups; the decoder answers floor(6 * count / 8) bytes or nothing.

#include "codecs/ConvBaseX.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const unsigned countSelector = input.byte() | input.byte() << 8;
  const std::string_view text = input.rest();

  const std::string encoded = RawBase64Encode(text);
  FUZZ_CHECK(encoded.size() == (4 * text.size() + 2) / 3);
  FUZZ_CHECK(encoded.find('=') == std::string::npos);
  FUZZ_CHECK(RawBase64Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size()) ==
             encoded);
  FUZZ_CHECK(RawBase64Decode(encoded, encoded.size()) == text);
  const std::size_t groups = encoded.size() / 4;
  FUZZ_CHECK(RawBase64Decode(encoded, 4 * groups) == text.substr(0, 3 * groups));

  // Any text and any count up to its length: all or nothing.
  const std::size_t count = countSelector % (text.size() + 1);
  const std::string decoded = RawBase64Decode(text, count);
  bool allInAlphabet = true;
  for (std::size_t i = 0; i < count; ++i) {
    allInAlphabet = allInAlphabet && BaseXAlphabet.find(text[i]) != std::string_view::npos;
  }
  FUZZ_CHECK(decoded.size() == (allInAlphabet ? 6 * count / 8 : 0));
  // A count beyond the text reads only the text.
  FUZZ_CHECK(RawBase64Decode(text, text.size() + countSelector) ==
             RawBase64Decode(text, text.size()));
  return 0;
}
