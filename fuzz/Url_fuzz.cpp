// URL percent-encoding: the encoder writes only the unescaped bytes, "+" and escapes, and the
// decoder gives its input back; the decoder reads any text and never grows it.

#include "codecs/ConvBaseX.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

bool unescaped(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' ||
         c == '.' || c == '@';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  std::size_t escapes = 0;
  for (const char c : text) {
    if (!unescaped(static_cast<unsigned char>(c)) && c != ' ') ++escapes;
  }
  const std::string encoded = URLEncode(text);
  FUZZ_CHECK(encoded.size() == text.size() + 2 * escapes);
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const auto c = static_cast<unsigned char>(encoded[i]);
    if (c == '%') {
      FUZZ_CHECK(i + 2 < encoded.size());
      FUZZ_CHECK(RadixDigits.find(encoded[i + 1]) != std::string_view::npos);
      FUZZ_CHECK(RadixDigits.find(encoded[i + 2]) != std::string_view::npos);
      i += 2;
    } else {
      FUZZ_CHECK(unescaped(c) || c == '+');
    }
  }
  FUZZ_CHECK(URLDecode(encoded) == text);

  const std::string decoded = URLDecode(text);
  FUZZ_CHECK(decoded.size() <= text.size());
  if (text.find_first_of("%+") == std::string_view::npos) FUZZ_CHECK(decoded == text);
  return 0;
}
