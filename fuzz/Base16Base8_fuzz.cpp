// Base16 and Base8: the encoders' lengths (2n and 8 * ceil(n / 3)), their digits, the round trip,
// and the decoders on any text, also bytes that the decode commands' checks would refuse.

#include "codecs/ConvBaseX.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const std::size_t cleaned = RemoveSpaces(text).size();

  const std::string base16 = Base16Encode(text);
  FUZZ_CHECK(base16.size() == 2 * text.size());
  FUZZ_CHECK(base16.find_first_not_of(BaseXAlphabet.substr(0, 16)) == std::string::npos);
  FUZZ_CHECK(Base16Decode(base16) == text);
  // One byte per pair; a last single character yields nothing.
  FUZZ_CHECK(Base16Decode(text).size() == cleaned / 2);

  const std::string base8 = Base8Encode(text);
  FUZZ_CHECK(base8.size() == 8 * ((text.size() + 2) / 3));
  const std::size_t firstPad = base8.find('=');
  FUZZ_CHECK(base8.substr(0, firstPad).find_first_not_of(BaseXAlphabet.substr(0, 8)) ==
             std::string::npos);
  FUZZ_CHECK(firstPad == std::string::npos || base8.size() - firstPad == 2 ||
             base8.size() - firstPad == 5);
  FUZZ_CHECK(IsBaseXText(base8, 8));
  FUZZ_CHECK(Base8Decode(base8) == text);
  FUZZ_CHECK(Base8Decode(text).size() <= 3 * ((cleaned + 7) / 8));
  return 0;
}
