// Base32: eight digits of BaseXAlphabet's first 32 ("A"-"Z", "a"-"f") per five bytes.

#include "codecs/ConvBaseX.h"
#include "codecs/DigitGroups.h"

namespace zelvora {

// Whole groups through the kernel; the final one to four bytes with their pads by the exact
// steps.
std::string Base32Encode(std::string_view text) {
  return EncodeDigitGroups(text, kBase32Groups);
}

// Each group of eight decodes on its own: the whole groups through the kernel, a short final
// group by the exact steps.
std::string Base32Decode(std::string_view text) {
  return DecodeDigitGroups(text, kBase32Groups);
}

}  // namespace zelvora
