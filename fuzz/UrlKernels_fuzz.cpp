// The URL coding kernels against the portable step-by-step coding: the encoding of the input,
// and the decoding of the input itself and of its encoding with some of its characters replaced
// by "%", "+" and digits.

#include "codecs/ConvBaseX.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const unsigned spoilEvery = input.byte() % 32;
  const std::string_view rest = input.rest();

  std::string encoded =
      fuzz::SameUnderEveryKernel(kernels::Family::url, [&] { return URLEncode(rest); });
  if (spoilEvery != 0 && !encoded.empty()) {
    static constexpr std::string_view kSpoilers = "%+0aG\xFF";
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const auto b = static_cast<unsigned char>(rest[i]);
      if (b % spoilEvery == 0) {
        encoded[(i * 67 + b) % encoded.size()] = kSpoilers[b % kSpoilers.size()];
      }
    }
  }
  for (const std::string_view text : {rest, std::string_view(encoded)}) {
    fuzz::SameUnderEveryKernel(kernels::Family::url, [&] { return URLDecode(text); });
  }
  return 0;
}
