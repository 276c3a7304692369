// The XOR decipher kernels against the portable one: the same bytes and the same state after
// them for the input from any state, and the same results of the deciphering routines.

#include "ciphers/UEncrypt.h"
#include "ciphers/XorKernels.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const auto state = static_cast<std::uint16_t>(input.byte() | input.byte() << 8);
  const std::string_view rest = input.rest();
  const auto* bytes = reinterpret_cast<const unsigned char*>(rest.data());

  fuzz::SameUnderEveryKernel(kernels::Family::xorKey, [&] {
    std::string out(rest.size(), '\0');
    const std::uint16_t after = xor_cipher::Decipher(
        state, bytes, reinterpret_cast<unsigned char*>(out.data()), rest.size());
    return out + static_cast<char>(after) + static_cast<char>(after >> 8);
  });
  const std::string encrypted = XorEncryptBase64(rest, state);
  fuzz::SameUnderEveryKernel(kernels::Family::xorKey, [&] {
    const std::string decrypted = XorDecryptBase64(encrypted, state);
    FUZZ_CHECK(decrypted == rest);
    return XorDecryptBase64(rest, state);
  });
  return 0;
}
