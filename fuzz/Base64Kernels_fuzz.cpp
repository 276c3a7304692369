// The Base64 kernels against the routines' exact steps: every kernel gives, for the input itself
// and for Base64 digits made from it (wrapped, then spoilt with pads, spaces, line breaks and
// bytes outside the alphabet), what the exact steps give.

#include "codecs/Base64Kernels.h"
#include "codecs/ConvBaseX.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

// The digits of the rest of the input, wrapped every `width` characters (0: not at all) with CR
// LF or LF alone, and with every byte whose value is a multiple of `spoilEvery` (0: none)
// putting one of " =\r\n-\x80" at a position it names.
std::string madeText(std::string_view rest, unsigned width, bool crlf, unsigned spoilEvery) {
  const std::string digits = Base64Encode(rest);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    text += digits[i];
    if (width != 0 && (i + 1) % width == 0) text += crlf ? "\r\n" : "\n";
  }
  if (spoilEvery != 0 && !text.empty()) {
    static constexpr std::string_view kSpoilers = " =\r\n-\x80";
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const auto b = static_cast<unsigned char>(rest[i]);
      if (b % spoilEvery == 0) text[(i * 131 + b) % text.size()] = kSpoilers[b % kSpoilers.size()];
    }
  }
  return text;
}

void checkDecoders(std::string_view text) {
  fuzz::SameUnderEveryKernel(kernels::Family::base64, [&] {
    const std::string decoded = Base64Decode(text);
    FUZZ_CHECK(decoded == base64::ExactBase64Decode(text));
    return decoded;
  });
  fuzz::SameUnderEveryKernel(kernels::Family::base64, [&] {
    const std::string decoded = MimeDecode(text);
    FUZZ_CHECK(decoded == base64::ExactMimeDecode(text));
    return decoded;
  });
  fuzz::SameUnderEveryKernel(kernels::Family::base64, [&] {
    const std::string decoded = XXDecode(text);
    FUZZ_CHECK(decoded == base64::ExactXXDecode(text));
    return decoded;
  });
  for (const std::size_t count : {text.size(), text.size() / 2 + 1}) {
    fuzz::SameUnderEveryKernel(kernels::Family::base64, [&] {
      const std::string decoded = RawBase64Decode(text, count);
      FUZZ_CHECK(decoded == base64::ExactRawBase64Decode(text, count));
      return decoded;
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const unsigned width = input.byte();
  const unsigned spoilEvery = input.byte() % 64;
  const std::string_view rest = input.rest();

  fuzz::SameUnderEveryKernel(kernels::Family::base64, [&] {
    const auto* bytes = reinterpret_cast<const unsigned char*>(rest.data());
    const std::string encoded = Base64Encode(rest);
    FUZZ_CHECK(encoded == base64::ExactBase64Encode(rest));
    FUZZ_CHECK(RawBase64Encode(rest) == base64::ExactRawBase64Encode(bytes, rest.size()));
    return encoded;
  });

  checkDecoders(rest);
  checkDecoders(madeText(rest, width & 0x7F, (width & 0x80) != 0, spoilEvery));
  return 0;
}
