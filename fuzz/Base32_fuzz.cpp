// Base32: the encoder's length (8 * ceil(n / 5)), its digits and pads, the round trip, and the
// decoder on any text, also bytes that the decode command's check would refuse.

#include "codecs/ConvBaseX.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  const std::string encoded = Base32Encode(text);
  FUZZ_CHECK(encoded.size() == 8 * ((text.size() + 4) / 5));
  const std::size_t firstPad = encoded.find('=');
  FUZZ_CHECK(encoded.substr(0, firstPad).find_first_not_of(BaseXAlphabet.substr(0, 32)) ==
             std::string::npos);
  if (firstPad != std::string::npos) {
    const std::size_t pads = encoded.size() - firstPad;
    FUZZ_CHECK(pads == 1 || pads == 3 || pads == 4 || pads == 6);
    FUZZ_CHECK(encoded.find_first_not_of('=', firstPad) == std::string::npos);
  }
  FUZZ_CHECK(IsBaseXText(encoded, 32));
  FUZZ_CHECK(Base32Decode(encoded) == text);
  // Two texts one after the other decode to the two byte strings one after the other.
  const std::size_t half = text.size() / 2;
  FUZZ_CHECK(Base32Decode(Base32Encode(text.substr(0, half)) + Base32Encode(text.substr(half))) ==
             text);

  const std::size_t cleaned = RemoveSpaces(text).size();
  FUZZ_CHECK(Base32Decode(text).size() <= 5 * ((cleaned + 7) / 8));
  return 0;
}
