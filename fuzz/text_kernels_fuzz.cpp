// The digit and ASCII kernels against the portable ones: the hexadecimal text and Base16 of the
// input, and the code-page layer and UTF-8 conversions of it and of its units.

#include "ciphers/UEncrypt.h"
#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  fuzz::SameUnderEveryKernel(kernels::Family::hex, [&] { return BytesToHex(text); });
  fuzz::SameUnderEveryKernel(kernels::Family::hex, [&] { return Base16Encode(text); });

  const std::u16string units =
      fuzz::SameUnderEveryKernel(kernels::Family::ascii, [&] { return CodePageToUtf16(text); });
  fuzz::SameUnderEveryKernel(kernels::Family::ascii, [&] { return Utf16ToCodePage(units); });
  std::u16string anyUnits(size / 2, u'\0');
  for (std::size_t i = 0; i < anyUnits.size(); ++i) {
    anyUnits[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  fuzz::SameUnderEveryKernel(kernels::Family::ascii, [&] { return Utf16ToCodePage(anyUnits); });
  const std::string utf8 =
      fuzz::SameUnderEveryKernel(kernels::Family::ascii, [&] { return CodePageToUtf8(text); });
  fuzz::SameUnderEveryKernel(kernels::Family::ascii, [&] { return Utf8ToCodePage(utf8); });
  fuzz::SameUnderEveryKernel(kernels::Family::ascii, [&] { return Utf8ToCodePage(text); });
  return 0;
}
