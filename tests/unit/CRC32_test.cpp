// CRC-32 and its output line, with zlib as an independent peer.

#include "ciphers/CRC32.h"
#include "codecs/Progress.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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

// Two checksums joined as zlib's crc32_combine joins them: second parts of every length up to
// 300 and of lengths with high bits set (zlib takes the length as a 64-bit number too).
TEST(CRC32, CombinesAsZlibDoes) {
  std::mt19937_64 random(2024);
  std::vector<std::uint64_t> lengths;
  for (std::uint64_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (int k = 0; k < 200; ++k) lengths.push_back(random() >> (random() % 20 + 4));
  for (const std::uint64_t length : lengths) {
    const auto first = static_cast<std::uint32_t>(random());
    const auto second = static_cast<std::uint32_t>(random());
    ASSERT_EQ(CRC32Combine(first, second, length),
              crc32_combine64(first, second, static_cast<z_off64_t>(length)))
        << "length " << length;
  }
}

// Progress as the parts are summed, which the calling thread reports; a cancel from it.
class RecordingListener : public ProgressListener {
 public:
  explicit RecordingListener(std::size_t cancelAfter = 0) : cancelAfter_(cancelAfter) {}
  void progressed(std::size_t done, std::size_t total) override {
    EXPECT_LE(done, total);
    reports.push_back(done);
    if (cancelAfter_ != 0 && reports.size() >= cancelAfter_) throw Cancelled();
  }
  std::vector<std::size_t> reports;

 private:
  std::size_t cancelAfter_;
};

// Across cores, as zlib sums the whole: lengths around the size at which the text is cut in
// parts and around their boundaries, from a checksum other than 0 too.
TEST(CRC32, AcrossCoresAgreesWithZlib) {
  const std::string text = RandomBytes((40 << 20) + 12345, 77);
  const std::size_t mib = std::size_t{1} << 20;
  for (const std::size_t length : {std::size_t{0}, 2 * mib - 1, 2 * mib, 2 * mib + 1,
                                   15 * mib + 65536, 33 * mib + 7, text.size()}) {
    SCOPED_TRACE(length);
    const std::string_view part = std::string_view(text).substr(0, length);
    const auto* bytes = reinterpret_cast<const Bytef*>(part.data());
    ASSERT_EQ(CRC32ContinueAcrossCores(0, part), crc32_z(0, bytes, part.size()));
    ASSERT_EQ(CRC32ContinueAcrossCores(0x12345678, part), crc32_z(0x12345678, bytes, part.size()));
  }
  RecordingListener listener;
  {
    const ScopedProgressListener listening(listener);
    CRC32ContinueAcrossCores(0, text);
  }
  ASSERT_FALSE(listener.reports.empty());
  EXPECT_TRUE(std::is_sorted(listener.reports.begin(), listener.reports.end()));
  RecordingListener cancelling(1);
  const ScopedProgressListener listening(cancelling);
  EXPECT_THROW(CRC32ContinueAcrossCores(0, text), Cancelled);
}

// A checksum continued piece by piece is the checksum of the whole: cut in two at every offset
// of a text longer than the kernels' widest step, and in three pieces of random sizes.
TEST(CRC32, ContinuedOverPiecesGivesTheWhole) {
  std::mt19937 random(1952);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string text(600, '\0');
  for (char& b : text) b = static_cast<char>(byte(random));
  const std::string_view whole = text;
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    ASSERT_EQ(CRC32Continue(CRC32Continue(0, whole.substr(0, cut)), whole.substr(cut)),
              CRC32OfText(whole));
  }
  std::uniform_int_distribution<std::size_t> at(0, whole.size());
  for (int k = 0; k < 50; ++k) {
    std::size_t first = at(random), second = at(random);
    if (first > second) std::swap(first, second);
    std::uint32_t checksum = CRC32Continue(0, whole.substr(0, first));
    checksum = CRC32Continue(checksum, whole.substr(first, second - first));
    ASSERT_EQ(CRC32Continue(checksum, whole.substr(second)), CRC32OfText(whole));
  }
}

}  // namespace
}  // namespace zelvora
