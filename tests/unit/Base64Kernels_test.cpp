// The Base64 routines with their kernels against the exact steps they replace for whole groups,
// on random texts (clean, wrapped and malformed), with each kernel of the family.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codecs/Base64Kernels.h"
#include "codecs/ConvBaseX.h"
#include "tests/support/Bytes.h"
#include "tests/support/EachKernel.h"

namespace zelvora {
namespace {

constexpr std::string_view kStandardAlphabet = BaseXAlphabet.substr(0, 64);

class Base64Kernels : public EachKernel<kernels::Family::base64> {};

// Lengths around the kernels' steps (24 bytes, 32 digits) and buffers (3072 bytes, 4096
// digits), and random ones.
std::vector<std::size_t> lengths(std::mt19937& random) {
  std::vector<std::size_t> result;
  for (std::size_t n = 0; n <= 100; ++n) result.push_back(n);
  for (std::size_t n : {3071, 3072, 3073, 3075, 4095, 4096, 4097, 4100, 9000, 12289}) {
    result.push_back(n);
  }
  for (int k = 0; k < 100; ++k) result.push_back(random() % 2000);
  return result;
}

TEST_P(Base64Kernels, EncodersGiveTheExactText) {
  std::mt19937 random(4648);
  const std::vector<std::size_t> sizes = lengths(random);
  for (const std::size_t n : sizes) {
    const std::string text = RandomBytes(n, random());
    const std::string expected = base64::ExactBase64Encode(text);
    ASSERT_EQ(Base64Encode(text), expected) << "length " << n;
    ASSERT_EQ(MimeEncode(text), CustomBase64Encode(text, kStandardAlphabet, true, 4, '='))
        << "length " << n;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    ASSERT_EQ(RawBase64Encode(bytes, n), base64::ExactRawBase64Encode(bytes, n)) << "length " << n;
  }
}

// Texts for the decoders: the digits of random bytes, then spoilt by one of the ways below.
// Each spoiling keeps most of the text clean, so the kernels' runs end and resume many times.
struct Spoiling {
  const char* name;
  const char* characters;  // what is sprinkled in; empty: nothing
  int oneIn;               // on average one character in this many is replaced
  std::size_t wrapAt;      // a line break after this many characters; 0: none
  const char* lineBreak = "\r\n";
};
const Spoiling kSpoilings[] = {
    {"clean", "", 0, 0},
    {"wrapped at 76", "", 0, 76},
    {"wrapped at 10", "", 0, 10},
    {"wrapped at 4", "", 0, 4},
    {"wrapped at 32 by LF", "", 0, 32, "\n"},
    {"wrapped at 76 by blank lines", "", 0, 76, "\r\n\r\n\n\r"},
    {"spaces", " ", 200, 0},
    {"pads inside", "=", 150, 0},
    {"line breaks inside groups", "\r\n", 300, 0},
    {"outside the alphabet", "-_*!\t\x80\xB0\xFF\x7F", 100, 0},
    {"every kind", " =\r\n-\x80\xFF", 40, 64},
};

std::string spoil(std::string digits, const Spoiling& s, std::mt19937& random) {
  const std::string_view sprinkle = s.characters;
  if (!sprinkle.empty()) {
    for (char& c : digits) {
      if (random() % s.oneIn == 0) c = sprinkle[random() % sprinkle.size()];
    }
  }
  if (s.wrapAt > 0) {
    std::string wrapped;
    for (std::size_t i = 0; i < digits.size(); i += s.wrapAt) {
      wrapped += digits.substr(i, s.wrapAt);
      wrapped += s.lineBreak;
    }
    digits = wrapped;
  }
  // Sometimes the pads are cut off, or extra ones added.
  switch (random() % 4) {
    case 0:
      while (!digits.empty() && digits.back() == '=') digits.pop_back();
      break;
    case 1:
      digits += "==";
      break;
    default:
      break;
  }
  return digits;
}

TEST_P(Base64Kernels, DecodersGiveTheExactBytes) {
  std::mt19937 random(2045);
  const std::vector<std::size_t> sizes = lengths(random);
  for (const Spoiling& s : kSpoilings) {
    SCOPED_TRACE(s.name);
    for (const std::size_t n : sizes) {
      const std::string bytes = RandomBytes(n, random());
      const std::string text = spoil(Base64Encode(bytes), s, random);
      ASSERT_EQ(Base64Decode(text), base64::ExactBase64Decode(text)) << "text " << text;
      ASSERT_EQ(MimeDecode(text), base64::ExactMimeDecode(text)) << "text " << text;
      ASSERT_EQ(XXDecode(text), base64::ExactXXDecode(text)) << "text " << text;
      for (const std::size_t count : {text.size(), text.size() / 2, text.size() + 1}) {
        ASSERT_EQ(RawBase64Decode(text, count), base64::ExactRawBase64Decode(text, count))
            << "text " << text << ", count " << count;
      }
    }
  }
}

// Clean text decodes to the bytes it was made from, through the kernels.
TEST_P(Base64Kernels, CleanTextRoundTrips) {
  std::mt19937 random(1521);
  for (std::size_t n : {0, 1, 2, 3, 24, 25, 3072, 5000, 100000}) {
    const std::string bytes = RandomBytes(n, random());
    const std::string text = Base64Encode(bytes);
    EXPECT_EQ(Base64Decode(text), bytes) << "length " << n;
    EXPECT_EQ(MimeDecode(text), bytes) << "length " << n;
  }
}

ZELVORA_EACH_KERNEL(Base64Kernels);

}  // namespace
}  // namespace zelvora
