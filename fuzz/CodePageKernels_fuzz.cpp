// The code-page kernels, each one this CPU runs, against the exact steps over iconv: the input
// read into UTF-16 and into the layer's UTF-8 and written back, the input's bytes taken as units
// and written, and the input read as UTF-8 the way iconv reads a file (a byte of no character
// is U+FFFD, and the reading goes on at the next byte).

#include "codecs/CodePage.h"
#include "codecs/CodePageExact.h"
#include "codecs/CodePageKernels.h"
#include "codecs/ConvBaseX.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/IconvReading.h"
#include "tests/support/PlainUtf8.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!codepage::TablesHold()) return 0;
  const std::string_view text = fuzz::AsText(data, size);
  std::u16string anyUnits(size / 2, u'\0');
  for (std::size_t i = 0; i < anyUnits.size(); ++i) {
    anyUnits[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  const std::u16string units = codepage::ExactCodePageToUtf16(text);
  const std::string written = codepage::ExactUtf16ToCodePage(anyUnits);
  const std::string read = codepage::ExactUtf16ToCodePage(IconvReadingOfUtf8(text));
  for (const kernels::Kernel kernel : kernels::KernelsOf(kernels::Family::codePage)) {
    if (!kernels::Supported(kernel)) continue;
    const kernels::ScopedKernel forced(kernels::Family::codePage, kernel);
    FUZZ_CHECK(CodePageToUtf16(text) == units);
    FUZZ_CHECK(CodePageToUtf8(text) == PlainUtf8(units));
    FUZZ_CHECK(Utf16ToCodePage(units) == text);
    FUZZ_CHECK(Utf16ToCodePage(anyUnits) == written);
    FUZZ_CHECK(Utf8TextToCodePage(text) == read);
  }
  return 0;
}
