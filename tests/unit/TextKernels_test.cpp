// The digit, check and ASCII kernels behind the hexadecimal text, Base16, the digit checks,
// RemoveSpaces and the code-page layer, with each kernel of their families, against the exact
// steps of the routines or plain loops written from the definitions.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ciphers/UEncrypt.h"
#include "codecs/AsciiKernels.h"
#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "codecs/HexKernels.h"
#include "tests/support/Bytes.h"
#include "tests/support/EachKernel.h"

namespace zelvora {
namespace {

class HexKernels : public EachKernel<kernels::Family::hex> {};
class AsciiKernels : public EachKernel<kernels::Family::ascii> {};
class ChecksKernels : public EachKernel<kernels::Family::checks> {};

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

TEST_P(HexKernels, DigitsOfEveryByte) {
  std::mt19937 random(16);
  for (const std::size_t n : lengths()) {
    const std::string bytes = RandomBytes(n, random());
    ASSERT_EQ(BytesToHex(bytes), twoDigits(bytes, "0123456789ABCDEF")) << "length " << n;
    ASSERT_EQ(Base16Encode(bytes), twoDigits(bytes, "ABCDEFGHIJKLMNOP")) << "length " << n;
  }
}

// The bytes of a routine, or the message of its error.
template <typename Call>
std::string outcome(Call call) {
  try {
    return "bytes " + call();
  } catch (const Error& error) {
    return std::string("error ") + error.what();
  }
}

// Digit texts of random bytes, in either case for the hexadecimal text, some with a character
// that is no digit at a random place, some with an odd last character, against the exact steps.
TEST_P(HexKernels, DecodersAsTheExactSteps) {
  std::mt19937 random(1616);
  static constexpr std::string_view kHexSpoilers = "gG/:@`\x80\xFF \r";
  static constexpr std::string_view kBase16Spoilers = " =QZa0\x80\xFF\r-";
  for (const std::size_t n : lengths()) {
    for (int round = 0; round < 4; ++round) {
      const std::string bytes = RandomBytes(n, random());
      std::string hex = BytesToHex(bytes);
      for (char& c : hex) {
        if (c >= 'A' && random() % 2 == 0) c = static_cast<char>(c + 32);
      }
      std::string base16 = Base16Encode(bytes);
      if (round % 2 == 1 && !hex.empty()) {
        hex[random() % hex.size()] = kHexSpoilers[random() % kHexSpoilers.size()];
        for (char& c : base16) {
          if (random() % 40 == 0) c = kBase16Spoilers[random() % kBase16Spoilers.size()];
        }
      }
      if (round >= 2) {
        hex += 'x';
        base16 += 'B';
      }
      SCOPED_TRACE(hex);
      ASSERT_EQ(outcome([&] { return HexToBytes(hex); }),
                outcome([&] { return hex::ExactHexToBytes(hex); }));
      ASSERT_EQ(Base16Decode(base16), hex::ExactBase16Decode(base16)) << base16;
    }
  }
}

// Texts of a check's bytes, accepted whole, and then with one refused byte at each of the first
// 300 positions (every offset of the 32-byte steps and across a 256-byte block) and further on,
// for each base and radix of the decode commands' checks.
TEST_P(ChecksKernels, DigitChecksFindARefusedByteAnywhere) {
  using namespace std::string_view_literals;
  struct Case {
    const char* name;
    bool (*check)(std::string_view, int);
    int base;
    std::string accepted;
    std::string_view refused;
  };
  const std::string alphabet(BaseXAlphabet.substr(0, 64));
  const Case cases[] = {
      {"base 8", IsBaseXText, 8, " =" + alphabet.substr(0, 8), "I\r\n\x80-\0a"sv},
      {"base 16", IsBaseXText, 16, " =" + alphabet.substr(0, 16),
       "Q\r\n\xB0"
       "a0"},
      {"base 32", IsBaseXText, 32, " =" + alphabet.substr(0, 32), "g0\r\n\xFF+"},
      {"base 64", IsBaseXText, 64, " =" + alphabet, "-_\r\n\t\x80\x7F"},
      {"radix 2", IsRadixText, 2, " 01", "2\r\n.-+a"},
      {"radix 8", IsRadixText, 8, " 01234567", "8\r\n9"},
      {"radix 10", IsRadixText, 10, " 0123456789", "A\r\n-,\x80"},
      {"radix 16", IsRadixText, 16, " 0123456789ABCDEF", "a\r\nfG\xC1"},
  };
  std::mt19937 random(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text(1000, ' ');
    for (char& ch : text) ch = c.accepted[random() % c.accepted.size()];
    EXPECT_TRUE(c.check(text, c.base));
    for (std::size_t at = 0; at < text.size(); at += at < 300 ? 1 : 37) {
      std::string spoilt = text;
      spoilt[at] = c.refused[random() % c.refused.size()];
      ASSERT_FALSE(c.check(spoilt, c.base)) << "refused byte at " << at;
      ASSERT_TRUE(c.check(std::string_view(spoilt).substr(0, at), c.base)) << "cut at " << at;
    }
  }
}

// Texts with no space, a few, many and nothing else, of lengths around the 32-byte steps and the
// 4096-byte buffer.
TEST_P(ChecksKernels, RemoveSpacesKeepsEveryOtherByteInOrder) {
  std::mt19937 random(20);
  for (const unsigned spacesInHundred : {0u, 1u, 30u, 90u, 100u}) {
    for (const std::size_t n : {0, 1, 31, 32, 33, 100, 4095, 4096, 4097, 10000}) {
      std::string text(n, '\0');
      for (char& c : text) {
        c = random() % 100 < spacesInHundred ? ' ' : static_cast<char>(random());
      }
      std::string expected;
      for (const char c : text) {
        if (c != ' ') expected += c;
      }
      ASSERT_EQ(RemoveSpaces(text), expected) << spacesInHundred << "% spaces, length " << n;
    }
  }
}

// Printable ASCII with the two bytes of one Hangul syllable (가, B0 A1) at each offset from 0 to
// 40, so a run ends at every position within a 16-byte step, and a text of ASCII alone.
TEST_P(AsciiKernels, AsciiRunsAndTheCodePageLayer) {
  std::mt19937 random(949);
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
    EXPECT_EQ(ascii::AsciiRunLength(text), at);
    if (at + 1 >= 48) continue;  // a lone lead byte at the end: the layer's own business
    const std::u16string converted = CodePageToUtf16(text);
    EXPECT_EQ(converted, expected);
    EXPECT_EQ(ascii::AsciiRunLength(std::u16string_view(converted)), at);
    EXPECT_EQ(Utf16ToCodePage(converted), text);
  }
}

// A CR or an LF at each place of 48 bytes of every other value (0x0B and 0x0C, 0x8A and 0x8D
// among them), or none.
TEST_P(AsciiKernels, LineRunsEndAtACrOrAnLf) {
  std::mt19937 random(13);
  for (const char lineBreak : {'\r', '\n'}) {
    for (std::size_t at = 0; at <= 48; ++at) {
      std::string text(48, '\0');
      for (char& c : text) {
        do c = static_cast<char>(random());
        while (c == '\r' || c == '\n');
      }
      if (at < 48) text[at] = lineBreak;
      SCOPED_TRACE(at);
      EXPECT_EQ(ascii::LineRunLength(text), at);
    }
  }
}

ZELVORA_EACH_KERNEL(HexKernels);
ZELVORA_EACH_KERNEL(AsciiKernels);
ZELVORA_EACH_KERNEL(ChecksKernels);

}  // namespace
}  // namespace zelvora
