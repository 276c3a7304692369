// The Base32 and Base8 kernels against the routines' exact steps: every kernel gives, for the
// input's encoding and for the input itself and the encoding spoilt with pads, spaces and other
// characters as decoder texts, what the exact steps give.

#include "codecs/ConvBaseX.h"
#include "codecs/DigitGroups.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

// The digits with every byte of the input whose value is a multiple of spoilEvery (0: none)
// putting one of " =\r\x80Zg0a" at a position it names.
std::string spoilt(std::string digits, std::string_view input, unsigned spoilEvery) {
  static constexpr std::string_view kSpoilers = " =\r\x80Zg0a";
  if (spoilEvery == 0 || digits.empty()) return digits;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto b = static_cast<unsigned char>(input[i]);
    if (b % spoilEvery == 0)
      digits[(i * 131 + b) % digits.size()] = kSpoilers[b % kSpoilers.size()];
  }
  return digits;
}

template <typename Encode, typename ExactEncode, typename Decode, typename ExactDecode>
void check(kernels::Family family, std::string_view input, unsigned spoilEvery, Encode encode,
           ExactEncode exactEncode, Decode decode, ExactDecode exactDecode) {
  const std::string digits = fuzz::SameUnderEveryKernel(family, [&] {
    const std::string encoded = encode(input);
    FUZZ_CHECK(encoded == exactEncode(input));
    return encoded;
  });
  for (const std::string& text : {std::string(input), digits, spoilt(digits, input, spoilEvery)}) {
    fuzz::SameUnderEveryKernel(family, [&] {
      const std::string decoded = decode(text);
      FUZZ_CHECK(decoded == exactDecode(text));
      return decoded;
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const unsigned spoilEvery = input.byte() % 64;
  const std::string_view rest = input.rest();
  check(kernels::Family::base32, rest, spoilEvery, Base32Encode, kBase32Groups.exactEncode,
        Base32Decode, kBase32Groups.exactDecode);
  check(kernels::Family::base8, rest, spoilEvery, Base8Encode, kBase8Groups.exactEncode,
        Base8Decode, kBase8Groups.exactDecode);
  return 0;
}
