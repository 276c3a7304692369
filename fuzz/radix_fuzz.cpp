// Integer radix conversion both ways: a decimal text converted to binary, octal or hexadecimal
// groups and back gives its value again, a digit text converted to decimal and back gives its
// canonical grouping, and any text, radix and group width is read without harm.

#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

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

// Digits after the leading zeros, spaces not counted.
std::size_t significantDigits(std::string_view text) {
  const std::string digits = RemoveSpaces(text);
  return digits.size() - std::min(digits.find_first_not_of('0'), digits.size());
}

// The most significant digits of a radix that 262,144 bits hold.
std::size_t maxDigits(int radix) {
  return radix == 2 ? 262144 : radix == 8 ? 87381 : radix == 16 ? 65536 : 78913;
}

// A conversion of any text either gives its digits or, for a number of more than 262,144 bits,
// refuses with "Number too long".
template <typename Call>
void convertsOrRefusesLength(Call call, std::string_view text, int radix) {
  try {
    call();
  } catch (const Error& error) {
    FUZZ_CHECK(std::string_view(error.what()).ends_with(": Number too long"));
    FUZZ_CHECK(significantDigits(text) > maxDigits(radix));
  }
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

  // Any text, radix and group width: text that a check would refuse still converts.
  convertsOrRefusesLength([&] { IntToRadix(text, radix); }, text, 10);
  convertsOrRefusesLength([&] { RadixToInt(text, radix); }, text, radix);
  convertsOrRefusesLength([&] { IntToRadix(text, anyRadix); }, text, 10);
  convertsOrRefusesLength([&] { RadixToInt(text, anyRadix); }, text, anyRadix);
  const BigUnsigned value = DigitsToInt(text, anyRadix);
  const std::string any = IntToBase(value, anyRadix, anyWidth);
  if (anyRadix != 2 && anyRadix != 8 && anyRadix != 10 && anyRadix != 16) {
    FUZZ_CHECK(any.empty());
  } else {
    FUZZ_CHECK(DigitsToInt(any, anyRadix) == value);
  }
  return 0;
}
