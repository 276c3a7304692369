// The digit and ASCII kernels behind BytesToHex, Base16Encode and the code-page layer, with each
// kernel this CPU runs, against plain loops written from the definitions.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ciphers/UEncrypt.h"
#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"
#include "codecs/text_kernels.h"
#include "tests/support/Bytes.h"
#include "tests/support/EachTextKernel.h"

namespace zelvora {
namespace {

std::string twoDigits(std::string_view bytes, std::string_view digits) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Lengths around the 16-byte steps and the 2048-byte buffer.
std::vector<std::size_t> lengths() {
  std::vector<std::size_t> result;
  for (std::size_t n = 0; n <= 40; ++n) result.push_back(n);
  for (std::size_t n : {2047, 2048, 2049, 4111, 10000}) result.push_back(n);
  return result;
}

TEST(TextKernels, DigitsOfEveryByte) {
  std::mt19937 random(16);
  withEachKernel([&] {
    for (const std::size_t n : lengths()) {
      const std::string bytes = RandomBytes(n, random());
      ASSERT_EQ(BytesToHex(bytes), twoDigits(bytes, "0123456789ABCDEF")) << "length " << n;
      ASSERT_EQ(Base16Encode(bytes), twoDigits(bytes, "ABCDEFGHIJKLMNOP")) << "length " << n;
    }
  });
}

// Printable ASCII with the two bytes of one Hangul syllable (가, B0 A1) at each offset from 0 to
// 40, so a run ends at every position within a 16-byte step, and a text of ASCII alone.
TEST(TextKernels, AsciiRunsAndTheCodePageLayer) {
  std::mt19937 random(949);
  withEachKernel([&] {
    for (std::size_t at = 0; at <= 48; ++at) {
      std::string text(48, 'a');
      for (char& c : text) c = static_cast<char>(0x20 + random() % 95);
      std::u16string expected(text.begin(), text.end());
      if (at < 48) {
        text.replace(at, 2, "\xB0\xA1");
        text.resize(48);
        expected.assign(text.begin(), text.end());
        expected.replace(at, std::min<std::size_t>(2, 48 - at), at + 1 < 48 ? u"\uAC00" : u"");
      }
      SCOPED_TRACE(at);
      EXPECT_EQ(text::AsciiRunLength(text), at);
      if (at + 1 >= 48) continue;  // a lone lead byte at the end: the layer's own business
      const std::u16string converted = CodePageToUtf16(text);
      EXPECT_EQ(converted, expected);
      EXPECT_EQ(text::AsciiRunLength(std::u16string_view(converted)), at);
      EXPECT_EQ(Utf16ToCodePage(converted), text);
    }
  });
}

}  // namespace
}  // namespace zelvora
