// Integer radix conversion both ways: a decimal text converted to binary, octal or hexadecimal
// groups and back gives its value again, a digit text converted to decimal and back gives its
// canonical grouping, any text, radix and group width is read without harm, and a conversion
// refuses a number for its length exactly when the commands' length check does.

#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

constexpr std::string_view kIntToRadixTooLong = "IntToRadix: Number too long";
constexpr std::string_view kRadixToIntTooLong = "RadixToInt: Number too long";

// The digits without spaces and leading zeros, at least two, padded with "0" to a positive
// multiple of the width and split into groups of it by single spaces (none for width 1).
std::string canonical(std::string_view text, std::size_t width) {
  std::string digits = RemoveSpaces(text);
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  while (digits.size() < 2 || digits.size() % width != 0) digits.insert(0, 1, '0');
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); i += width) {
    if (i != 0 && width > 1) grouped += ' ';
    grouped.append(digits, i, width);
  }
  return grouped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const unsigned selector = input.byte();
  const int radix = selector % 3 == 0 ? 2 : selector % 3 == 1 ? 8 : 16;
  const std::size_t width = radix == 2 ? 8 : radix == 8 ? 3 : 2;
  const int anyRadix = static_cast<signed char>(input.byte());
  const int anyWidth = static_cast<signed char>(input.byte());
  const std::string_view text = input.rest();

  if (!text.empty() && IsRadixText(text, 10)) {
    const std::string digits = IntToRadix(text, radix);
    FUZZ_CHECK(IsRadixText(digits, radix));
    FUZZ_CHECK(RadixToInt(digits, radix) == canonical(text, 1));
  }
  if (!text.empty() && IsRadixText(text, radix)) {
    const std::string decimal = RadixToInt(text, radix);
    FUZZ_CHECK(decimal == canonical(decimal, 1));
    FUZZ_CHECK(IntToRadix(decimal, radix) == canonical(text, width));
    FUZZ_CHECK(DigitsToInt(text, radix) == DigitsToInt(decimal, 10));
  }

  // Any text, radix and group width: text that a check would refuse still converts, exactly
  // when the length check takes it (the routines guard the same bound).
  if (!text.empty()) {
    FUZZ_CHECK(fuzz::Refuses([&] { IntToRadix(text, radix); }, kIntToRadixTooLong) !=
               IsRadixTextWithinLimit(text, 10));
    FUZZ_CHECK(fuzz::Refuses([&] { RadixToInt(text, radix); }, kRadixToIntTooLong) !=
               IsRadixTextWithinLimit(text, radix));
  }
  if (fuzz::Refuses([&] { IntToRadix(text, anyRadix); }, kIntToRadixTooLong)) {
    FUZZ_CHECK(!IsRadixTextWithinLimit(text, 10));
  }
  if (fuzz::Refuses([&] { RadixToInt(text, anyRadix); }, kRadixToIntTooLong)) {
    FUZZ_CHECK(!IsRadixTextWithinLimit(text, anyRadix));
  }
  const BigUnsigned value = DigitsToInt(text, anyRadix);
  const std::string any = IntToBase(value, anyRadix, anyWidth);
  if (anyRadix != 2 && anyRadix != 8 && anyRadix != 10 && anyRadix != 16) {
    FUZZ_CHECK(any.empty());
  } else {
    FUZZ_CHECK(DigitsToInt(any, anyRadix) == value);
  }
  return 0;
}
