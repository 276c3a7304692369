// Every CRC-32 kernel against a bit-at-a-time reference, through the kernel and through
// CRC32OfText.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ciphers/CRC32.h"
#include "ciphers/CRC32Kernels.h"
#include "tests/support/EachKernel.h"

namespace zelvora {
namespace {

// The register shifted one bit at a time through the reflected polynomial: the definition,
// sharing no table or constant with the kernels.
std::uint32_t bitwiseRegister(std::uint32_t crc, const unsigned char* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

class CRC32Kernels : public EachKernel<kernels::Family::crc32> {
 protected:
  // Random bytes with room for every length and start offset below.
  CRC32Kernels() : buffer_(5000 + 64) {
    std::mt19937 random(0xEDB88320);
    for (unsigned char& b : buffer_) b = static_cast<unsigned char>(random());
  }
  std::vector<unsigned char> buffer_;
};

// Lengths 0 to 5000 around every block and loop boundary of the kernels, and random ones, each
// from an unaligned start and from a register other than the initial one.
TEST_P(CRC32Kernels, AgreeWithTheBitwiseReference) {
  std::mt19937 random(1);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (std::size_t n : {511, 512, 513, 767, 768, 769, 1023, 1024, 1025, 4095, 4096, 4097, 5000}) {
    lengths.push_back(n);
  }
  for (int k = 0; k < 300; ++k) lengths.push_back(random() % 5001);
  for (const std::size_t length : lengths) {
    const std::size_t offset = random() % 64;
    const std::uint32_t start =
        (length % 3 == 0) ? 0xFFFFFFFF : static_cast<std::uint32_t>(random());
    const unsigned char* data = buffer_.data() + offset;
    ASSERT_EQ(crc32::Update(start, data, length), bitwiseRegister(start, data, length))
        << "length " << length << ", offset " << offset;
  }
}

// A text fed in two pieces gives the register of the whole text.
TEST_P(CRC32Kernels, PiecesChain) {
  const std::uint32_t whole = bitwiseRegister(0xFFFFFFFF, buffer_.data(), 5000);
  for (std::size_t cut : {0, 1, 17, 255, 256, 4999, 5000}) {
    const std::uint32_t first = crc32::Update(0xFFFFFFFF, buffer_.data(), cut);
    EXPECT_EQ(crc32::Update(first, buffer_.data() + cut, 5000 - cut), whole) << "cut at " << cut;
  }
}

// CRC32OfText is the complemented register of the forced kernel.
TEST_P(CRC32Kernels, CRC32OfTextFollowsTheForcedKernel) {
  const std::string text(reinterpret_cast<const char*>(buffer_.data()), 5000);
  const std::uint32_t expected = bitwiseRegister(0xFFFFFFFF, buffer_.data(), 5000) ^ 0xFFFFFFFF;
  EXPECT_EQ(CRC32OfText(text), expected);
  EXPECT_EQ(CRC32OfText("123456789"), 0xCBF43926u);
}

ZELVORA_EACH_KERNEL(CRC32Kernels);

}  // namespace
}  // namespace zelvora
