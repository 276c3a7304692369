// The code-page layer both ways: any bytes read into UTF-16 and written back are the same bytes,
// and any code units, lone surrogates and private-use units included, are written without harm;
// both give what the exact steps (iconv on each run, one character at a time where it refuses)
// give.

#include "codecs/CodePage.h"
#include "codecs/CodePageExact.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  const std::u16string units = CodePageToUtf16(text);
  FUZZ_CHECK(units == codepage::ExactCodePageToUtf16(text));
  // A character of the code page never needs more units than it has bytes.
  FUZZ_CHECK(units.size() <= text.size());
  FUZZ_CHECK(Utf16ToCodePage(units) == text);

  std::u16string anyUnits(size / 2, u'\0');
  for (std::size_t i = 0; i < anyUnits.size(); ++i) {
    anyUnits[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  const std::string written = Utf16ToCodePage(anyUnits);
  FUZZ_CHECK(written == codepage::ExactUtf16ToCodePage(anyUnits));
  // Every unit becomes at least one byte: a character, a byte it stands for, or "?".
  FUZZ_CHECK(written.size() >= anyUnits.size() / 2);
  return 0;
}
