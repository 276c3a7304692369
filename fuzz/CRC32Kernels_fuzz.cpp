// The CRC-32 kernels against the portable one: the same register for the whole input from any
// register, and for the input fed in two pieces.

#include "ciphers/CRC32.h"
#include "ciphers/CRC32Kernels.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint32_t start =
      input.byte() | input.byte() << 8 | input.byte() << 16 | std::uint32_t{input.byte()} << 24;
  const std::size_t cut = input.byte() * 16 + input.byte();
  const std::string_view rest = input.rest();
  const auto* bytes = reinterpret_cast<const unsigned char*>(rest.data());

  const std::uint32_t whole = fuzz::SameUnderEveryKernel(
      kernels::Family::crc32, [&] { return crc32::Update(start, bytes, rest.size()); });
  fuzz::SameUnderEveryKernel(kernels::Family::crc32, [&] {
    const std::size_t first = std::min(cut, rest.size());
    const std::uint32_t pieces =
        crc32::Update(crc32::Update(start, bytes, first), bytes + first, rest.size() - first);
    FUZZ_CHECK(pieces == whole);
    return CRC32OfText(rest);
  });
  return 0;
}
