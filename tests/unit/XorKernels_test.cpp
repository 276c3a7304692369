// The XOR decipher with each kernel of its family against the state stepped byte by byte from
// the definition, and the deciphering routines' round trips through it.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ciphers/UEncrypt.h"
#include "ciphers/XorKernels.h"
#include "tests/support/Bytes.h"
#include "tests/support/EachKernel.h"

namespace zelvora {
namespace {

class XorKernels : public EachKernel<kernels::Family::xorKey> {};

// The deciphered bytes and the state after them, one byte at a time.
std::pair<std::string, std::uint16_t> plainDecipher(std::uint16_t state, std::string_view in) {
  std::string out;
  for (const char c : in) {
    const auto b = static_cast<unsigned char>(c);
    out += static_cast<char>(b ^ (state >> 8));
    state = static_cast<std::uint16_t>((state + b) * 28453u + 13911u);
  }
  return {out, state};
}

// Every length up to 300 (across the 16-byte steps) and some long ones, from random states, out
// of place and in place.
TEST_P(XorKernels, DecipherStepsTheStateAsTheDefinition) {
  std::mt19937 random(0x6F25);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (std::size_t n : {4095, 4096, 65537}) lengths.push_back(n);
  for (const std::size_t n : lengths) {
    std::string text = RandomBytes(n, random());
    const auto start = static_cast<std::uint16_t>(random());
    const auto [expected, expectedState] = plainDecipher(start, text);
    std::string out(n, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    ASSERT_EQ(xor_cipher::Decipher(start, in, reinterpret_cast<unsigned char*>(out.data()), n),
              expectedState)
        << "length " << n;
    ASSERT_EQ(out, expected) << "length " << n;
    auto* inPlace = reinterpret_cast<unsigned char*>(text.data());
    xor_cipher::Decipher(start, inPlace, inPlace, n);
    ASSERT_EQ(text, expected) << "length " << n;
  }
}

TEST_P(XorKernels, DecryptionRestoresTheText) {
  std::mt19937 random(3);
  for (const std::size_t n : {1, 15, 16, 17, 1000, 100000}) {
    const std::string text = RandomBytes(n, random());
    const auto key = static_cast<std::int32_t>(random());
    EXPECT_EQ(XorDecryptHex(XorEncryptHex(text, key), key), text) << "length " << n;
    EXPECT_EQ(XorDecryptBase64(XorEncryptBase64(text, key), key), text) << "length " << n;
  }
}

ZELVORA_EACH_KERNEL(XorKernels);

}  // namespace
}  // namespace zelvora
