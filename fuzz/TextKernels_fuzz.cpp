// The digit, check and ASCII kernels against the exact steps and the portable kernels: the
// hexadecimal text and Base16 of the input both ways, the digit checks and RemoveSpaces, and the
// code-page layer and UTF-8 conversions of it and of its units.

#include "ciphers/UEncrypt.h"
#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"
#include "codecs/HexKernels.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

// The bytes of a routine, or the message of its error.
template <typename Call>
std::string outcome(Call call) {
  std::string bytes;
  const std::string error = fuzz::ErrorOf([&] { bytes = call(); });
  return error.empty() ? "bytes " + bytes : "error " + error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  fuzz::SameUnderEveryKernel(kernels::Family::hex, [&] { return BytesToHex(text); });
  fuzz::SameUnderEveryKernel(kernels::Family::hex, [&] { return Base16Encode(text); });
  // The input itself and the digits of it, with its every 29th byte put back among them.
  std::string digits = BytesToHex(text);
  std::string base16 = Base16Encode(text);
  for (std::size_t i = 0; i < text.size(); i += 29) {
    digits[(i * 7) % digits.size()] = text[i];
    base16[(i * 7) % base16.size()] = text[i];
  }
  for (const std::string_view hexText : {text, std::string_view(digits)}) {
    fuzz::SameUnderEveryKernel(kernels::Family::hex, [&] {
      const std::string result = outcome([&] { return HexToBytes(hexText); });
      FUZZ_CHECK(result == outcome([&] { return hex::ExactHexToBytes(hexText); }));
      return result;
    });
  }
  for (const std::string_view base16Text : {text, std::string_view(base16)}) {
    fuzz::SameUnderEveryKernel(kernels::Family::hex, [&] {
      const std::string result = Base16Decode(base16Text);
      FUZZ_CHECK(result == hex::ExactBase16Decode(base16Text));
      return result;
    });
  }

  fuzz::SameUnderEveryKernel(kernels::Family::checks, [&] { return RemoveSpaces(text); });
  for (const std::string_view checked :
       {text, std::string_view(digits), std::string_view(base16)}) {
    for (const int base : {8, 16, 32, 64}) {
      fuzz::SameUnderEveryKernel(kernels::Family::checks,
                                 [&] { return IsBaseXText(checked, base); });
    }
    for (const int radix : {2, 8, 10, 16}) {
      fuzz::SameUnderEveryKernel(kernels::Family::checks,
                                 [&] { return IsRadixText(checked, radix); });
    }
  }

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
