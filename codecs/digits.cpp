// Digit tables and the input checks of the decoders and radix conversions.

#include <algorithm>

#include "codecs/ConvBaseX.h"

namespace zelvora {

std::string RemoveSpaces(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::copy_if(text.begin(), text.end(), std::back_inserter(result),
               [](char c) { return c != ' '; });
  return result;
}

int AlphabetIndex(unsigned char byte) {
  const unsigned char value = BaseXValue(byte);
  return value == 255 ? -1 : value;
}

bool IsBaseXText(std::string_view text, int base) {
  return std::all_of(text.begin(), text.end(), [base](char c) {
    if (c == ' ' || c == '=') return true;
    const int index = AlphabetIndex(static_cast<unsigned char>(c));
    return index >= 0 && index < base;
  });
}

bool IsRadixText(std::string_view text, int radix) {
  return std::all_of(text.begin(), text.end(), [radix](char c) {
    if (c == ' ') return true;
    const auto position = RadixDigits.find(c);
    return position != std::string_view::npos && static_cast<int>(position) < radix;
  });
}

}  // namespace zelvora
