// Base64Encode and Base64Decode: the encoder's text has 4 * ceil(n / 3) characters and decodes
// back to the input; the decoder reads any text without reading past it.

#include "codecs/ConvBaseX.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  const std::string encoded = Base64Encode(text);
  FUZZ_CHECK(encoded.size() == 4 * ((text.size() + 2) / 3));
  const std::size_t firstPad = encoded.find('=');
  FUZZ_CHECK(firstPad == std::string::npos || firstPad + 2 >= encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    FUZZ_CHECK(BaseXAlphabet.find(encoded[i]) != std::string_view::npos);
    if (i > firstPad) FUZZ_CHECK(encoded[i] == '=');
  }
  FUZZ_CHECK(Base64Decode(encoded) == text);

  // Any text: every group of four (a line break skipped where a group would begin) gives one to
  // three bytes.
  const std::string decoded = Base64Decode(text);
  const std::size_t cleaned = RemoveSpaces(text).size();
  FUZZ_CHECK(decoded.size() <= 3 * ((cleaned + 3) / 4));
  if (IsBaseXText(text, 64)) {
    FUZZ_CHECK(decoded.size() >= (cleaned + 3) / 4);
  }
  return 0;
}
