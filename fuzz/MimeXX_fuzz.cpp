// MimeEncode, MimeDecode and XXDecode: the MIME text is the Base64 text and decodes back; both
// decoders read any text, and their result sizes follow from the text's length and its trailing
// pads.

#include <bitset>

#include "codecs/ConvBaseX.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

constexpr std::string_view kXXAlphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// floor(3n / 4) bytes, one more only for an unpadded short final group.
void checkDecodedSize(std::size_t decoded, std::size_t n, bool padded) {
  const std::size_t whole = 3 * n / 4;
  FUZZ_CHECK(decoded == whole || (decoded == whole + 1 && !padded && n % 4 != 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  const std::string encoded = MimeEncode(text);
  FUZZ_CHECK(encoded == Base64Encode(text));
  FUZZ_CHECK(MimeDecode(encoded) == text);
  const std::string xx = CustomBase64Encode(text, kXXAlphabet, false, 0, '\0');
  FUZZ_CHECK(XXDecode(xx) == text);

  std::size_t pads = 0;
  while (pads < text.size() && text[text.size() - 1 - pads] == '=') ++pads;
  checkDecodedSize(MimeDecode(text).size(), text.size() - pads, pads != 0);
  checkDecodedSize(XXDecode(text).size(), text.size(), false);
  return 0;
}
