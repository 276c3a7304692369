// CodePageToUtf8 and Utf8ToCodePage: the UTF-8 form is each code unit of the pane text in one to
// three bytes and converts back to the text; malformed UTF-8, and nothing else, gives an empty
// result.

#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/PlainUtf8.h"

using namespace zelvora;

namespace {

// Only bit 0x20 of a lead byte picks the form; every byte a form needs must be a continuation
// byte (0x80-0xBF).
bool wellFormed(std::string_view bytes) {
  auto continuation = [&](std::size_t i) {
    return i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80;
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      i += 1;
    } else if ((lead & 0x20) != 0) {
      if (!continuation(i + 1) || !continuation(i + 2)) return false;
      i += 3;
    } else {
      if (!continuation(i + 1)) return false;
      i += 2;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  const std::u16string units = CodePageToUtf16(text);
  const std::string utf8 = CodePageToUtf8(text);
  FUZZ_CHECK(utf8 == PlainUtf8(units));
  FUZZ_CHECK(wellFormed(utf8));
  if (Utf16ToCodePage(units) == text) FUZZ_CHECK(Utf8ToCodePage(utf8) == text);

  const std::string back = Utf8ToCodePage(text);
  FUZZ_CHECK(back.empty() == (text.empty() || !wellFormed(text)));
  return 0;
}
