// RemoveSpaces, AlphabetIndex, IsBaseXText and IsRadixText on any text and any base or radix,
// against the plain reading of their rules.

#include "codecs/ConvBaseX.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

// The npos test has to come first: cast to int, npos is -1, which would pass as below any base
// from 0 up. A pad counts in every base, even a negative one.
bool baseXByte(char c, int base) {
  const std::size_t index = BaseXAlphabet.find(c);
  return c == '=' || (index != std::string_view::npos && static_cast<int>(index) < base);
}

bool radixByte(char c, int radix) {
  const std::size_t value = RadixDigits.find(c);
  return value != std::string_view::npos && static_cast<int>(value) < radix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  // Signed, so bases run from -128 to 127; at 0 or below, baseXByte accepts only '=' and radixByte
  // nothing.
  const int anyBase = static_cast<signed char>(input.byte());
  const std::string_view text = input.rest();

  std::string spaceless;
  // Only the space is dropped; a tab or line break stays and is judged as a digit below.
  for (const char c : text) {
    if (c != ' ') spaceless += c;
  }
  FUZZ_CHECK(RemoveSpaces(text) == spaceless);

  for (const char c : text) {
    const std::size_t index = BaseXAlphabet.find(c);
    FUZZ_CHECK(AlphabetIndex(static_cast<unsigned char>(c)) ==
               (index == std::string_view::npos ? -1 : static_cast<int>(index)));
  }

  for (const int base : {8, 16, 32, 64, anyBase}) {
    // Stays true for empty or all-space text, whatever the base.
    bool expected = true;
    for (const char c : spaceless) expected = expected && baseXByte(c, base);
    FUZZ_CHECK(IsBaseXText(text, base) == expected);
  }
  for (const int radix : {2, 8, 10, 16, anyBase}) {
    bool expected = true;
    for (const char c : spaceless) expected = expected && radixByte(c, radix);
    FUZZ_CHECK(IsRadixText(text, radix) == expected);
  }
  return 0;
}
