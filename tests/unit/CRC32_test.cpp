// CRC-32 and its output line, with zlib as an independent peer.

#include "ciphers/CRC32.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace zelvora {
namespace {

// Entries of the standard table of the algorithm.
TEST(CRC32, TableEntries) {
  EXPECT_EQ(kCRC32Table[0], 0x00000000u);
  EXPECT_EQ(kCRC32Table[1], 0x77073096u);
  EXPECT_EQ(kCRC32Table[128], 0xEDB88320u);
  EXPECT_EQ(kCRC32Table[255], 0x2D02EF8Du);
}

// "123456789" is the algorithm's standard check value; the others were checked with Python's
// zlib.crc32.
TEST(CRC32, OutputLines) {
  struct Case {
    const char* name;
    std::string text, line;
  };
  const Case cases[] = {
      {"abc", "abc", "CRC32 : 00000000352441C2"},
      {"check value", "123456789", "CRC32 : 00000000CBF43926"},
      {"line break counts", "abc\r\n", "CRC32 : 00000000ECB57442"},
      {"CP949 character, leading zero", "\xB0\xA1", "CRC32 : 0000000004CD2F39"},
      {"empty", "", "CRC32 : 0000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CRC32Line(CRC32OfText(c.text)), c.line);
  }
  EXPECT_EQ(CRC32Line(0xFFFFFFFF), "CRC32 : 00000000FFFFFFFF");
}

// zlib's crc32 on random texts of 0 bytes to 1 MiB.
TEST(CRC32, AgreesWithZlib) {
  std::mt19937 random(3309);
  std::uniform_int_distribution<std::size_t> textLength(0, 1 << 20);
  std::vector<std::size_t> lengths = {0, 1, 2, 3, 4, 7, 8, 255, 256, 1 << 20};
  for (int k = 0; k < 20; ++k) lengths.push_back(textLength(random));
  for (const std::size_t length : lengths) {
    SCOPED_TRACE(length);
    const std::string text = RandomBytes(length, random());
    const uLong expected =
        crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    ASSERT_EQ(CRC32OfText(text), expected);
  }
}

}  // namespace
}  // namespace zelvora
