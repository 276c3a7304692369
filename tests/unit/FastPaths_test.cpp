// The block-at-a-time paths of URL decoding and the UTF-8 and code-page conversions, against
// plain loops written from the definitions, on random texts of every length up to 300 starting
// at every offset of a 16-byte step, with each kernel of their families.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "codecs/CodePage.h"
#include "codecs/CodePageExact.h"
#include "codecs/ConvBaseX.h"
#include "tests/support/Bytes.h"
#include "tests/support/EachKernel.h"
#include "tests/support/PlainIconv.h"
#include "tests/support/PlainUtf8.h"

namespace zelvora {
namespace {

class UrlKernels : public EachKernel<kernels::Family::url> {};
class AsciiKernels : public EachKernel<kernels::Family::ascii> {};

// Percent-decoding one position at a time: "%" passes over the two positions after it and
// yields their byte when both are hexadecimal digits, "+" is a space.
std::string plainUrlDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '%') {
      const int high =
          i + 2 < text.size() ? HexDigitValue(static_cast<unsigned char>(text[i + 1])) : -1;
      const int low =
          i + 2 < text.size() ? HexDigitValue(static_cast<unsigned char>(text[i + 2])) : -1;
      if (high >= 0 && low >= 0) out += static_cast<char>(high * 16 + low);
      i += 3;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
      i += 1;
    }
  }
  return out;
}

// Every length from 0 to 300 at every start from 0 to 15 within the buffer (of at least 316
// bytes), so the text ends and starts at each offset of a block.
template <typename Check>
void overSlices(std::string_view buffer, Check check) {
  for (std::size_t start = 0; start < 16; ++start) {
    for (std::size_t n = 0; n <= 300; ++n) check(buffer.substr(start, n));
  }
}

template <typename Draw>
std::string drawn(std::mt19937& random, std::size_t n, Draw draw) {
  std::string text(n, '\0');
  for (char& c : text) c = draw(random);
  return text;
}

// Characters of encoded text, well-formed or not: escapes of all kinds dense among literals.
char urlCharacter(std::mt19937& random) {
  static constexpr std::string_view kPool = "%%%%+++09afAFgG z\x80\xFF\r\n";
  return random() % 4 == 0 ? static_cast<char>(random()) : kPool[random() % kPool.size()];
}

TEST_P(UrlKernels, UrlDecodeOfMalformedAndWellFormedText) {
  std::mt19937 random(7);
  auto check = [](std::string_view text) {
    ASSERT_EQ(URLDecode(text), plainUrlDecode(text))
        << "text " << ::testing::PrintToString(std::string(text));
  };
  // Malformed text, and well-formed escapes of random bytes cut anywhere.
  overSlices(drawn(random, 316, urlCharacter), check);
  overSlices(URLEncode(RandomBytes(316, random())), check);
  for (int round = 0; round < 20; ++round) {
    std::string bytes(random() % 6000, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 3 == 0 ? random() : 'a' + random() % 3);
    const std::string encoded = URLEncode(bytes);
    ASSERT_EQ(URLDecode(encoded), bytes);
    std::string noisy = encoded;
    for (char& c : noisy) {
      if (random() % 50 == 0) c = urlCharacter(random);
    }
    ASSERT_EQ(URLDecode(noisy), plainUrlDecode(noisy));
  }
}

// Percent-encoding one byte at a time, written from the rule.
std::string plainUrlEncode(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '*' ||
        b == '.' || b == '@') {
      out += c;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += "0123456789ABCDEF"[b >> 4];
      out += "0123456789ABCDEF"[b & 15];
    }
  }
  return out;
}

// Random bytes, and text where most bytes stay, cut at every length and offset.
TEST_P(UrlKernels, UrlEncodeOfEveryByte) {
  std::mt19937 random(9);
  auto check = [](std::string_view text) {
    ASSERT_EQ(URLEncode(text), plainUrlEncode(text))
        << "text " << ::testing::PrintToString(std::string(text));
  };
  overSlices(RandomBytes(316, random()), check);
  overSlices(drawn(random, 316, [](std::mt19937& r) { return char(0x20 + r() % 95); }), check);
  std::string all;
  for (int round = 0; round < 40; ++round) {
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  }
  check(all);
}

std::string bytesOf(const std::u16string& units) {
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

// Valid CP949 text: ASCII among double-byte characters of the KS X 1001 rows (lead 0xB0-0xC8,
// trail 0xA1-0xFE) and of the extended rows whose trail bytes are ASCII letters (lead 0x81-0xA0,
// trail 0x41-0x5A), each remembered answer reused across the slices. Slices that would cut a
// character are skipped.
TEST_P(AsciiKernels, CodePageRunsPutTogetherAgreeWithIconv) {
  std::mt19937 random(949);
  std::string text;
  std::vector<bool> starts;  // whether a character starts at each byte
  while (text.size() < 400) {
    const unsigned pick = random() % 4;
    starts.push_back(true);
    if (pick == 0) {
      text += static_cast<char>(0xB0 + random() % 25);
      text += static_cast<char>(0xA1 + random() % 94);
      starts.push_back(false);
    } else if (pick == 1) {
      text += static_cast<char>(0x81 + random() % 32);
      text += static_cast<char>(0x41 + random() % 26);
      starts.push_back(false);
    } else {
      text += static_cast<char>(0x20 + random() % 95);
    }
  }
  for (std::size_t start = 0; start < 16; ++start) {
    for (std::size_t n = 0; n <= 300; ++n) {
      if (!starts[start] || (start + n < starts.size() && !starts[start + n])) continue;
      const std::string_view slice = std::string_view(text).substr(start, n);
      const std::string units = PlainIconv("UTF-16LE", "CP949", slice);
      ASSERT_EQ(bytesOf(CodePageToUtf16(slice)), units) << "start " << start << " length " << n;
      std::u16string unitText(units.size() / 2, u'\0');
      std::memcpy(unitText.data(), units.data(), units.size());
      ASSERT_EQ(Utf16ToCodePage(unitText), slice) << "start " << start << " length " << n;
    }
  }
}

// Bytes that are mostly no text of the code page, and units of every kind, through the one-pass
// conversions and through the exact steps (iconv on each run, and one character at a time where
// it refuses): random bytes, bytes of 0x80 and above with some ASCII between, every lead byte
// with every next byte followed by an ASCII letter or at the end, and random units with
// surrogates and the private-use units of bytes among them.
TEST_P(AsciiKernels, CodePageLayerAsTheExactStepsOnBytesThatAreNoText) {
  std::mt19937 random(0xF700);
  std::vector<std::string> texts;
  for (const std::size_t n : {1, 2, 3, 17, 1000, 70000}) {
    texts.push_back(drawn(random, n, [](std::mt19937& r) { return char(r()); }));
    texts.push_back(drawn(random, n, [](std::mt19937& r) {
      return r() % 8 == 0 ? char(0x20 + r() % 95) : char(0x80 + r() % 128);
    }));
  }
  std::string pairs;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int next = 0; next <= 0xFF; ++next) {
      pairs += static_cast<char>(lead);
      pairs += static_cast<char>(next);
      pairs += 'x';
    }
    texts.push_back(std::string(1, static_cast<char>(lead)));
  }
  texts.push_back(pairs);
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text.substr(0, 40)));
    const std::u16string units = CodePageToUtf16(text);
    ASSERT_EQ(units, codepage::ExactCodePageToUtf16(text)) << "length " << text.size();
    ASSERT_EQ(Utf16ToCodePage(units), text);
  }
  for (const std::size_t n : {1, 5, 1000, 70000}) {
    std::u16string units(n, u'\0');
    for (char16_t& u : units) {
      const unsigned pick = random() % 6;
      u = static_cast<char16_t>(pick == 0   ? 0xD800 + random() % 0x800
                                : pick == 1 ? 0xF700 + random() % 0x100
                                : pick == 2 ? random() % 0x80
                                            : random() % 0x10000);
    }
    ASSERT_EQ(Utf16ToCodePage(units), codepage::ExactUtf16ToCodePage(units)) << "length " << n;
  }
}

// Bit 0x20 of a byte of 0x80 and above chooses three bytes over two; every byte after the first
// must be 0x80-0xBF; anything cut short gives no units at all.
std::optional<std::u16string> plainUnits(std::string_view bytes) {
  std::u16string units;
  auto at = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[i]));
  };
  auto continues = [&](std::size_t i) { return i < bytes.size() && (at(i) & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < bytes.size();) {
    if (at(i) < 0x80) {
      units += static_cast<char16_t>(at(i));
      i += 1;
    } else if ((at(i) & 0x20) != 0) {
      if (!continues(i + 1) || !continues(i + 2)) return std::nullopt;
      units += static_cast<char16_t>((at(i) & 0x0F) << 12 | (at(i + 1) & 0x3F) << 6 |
                                     (at(i + 2) & 0x3F));
      i += 3;
    } else {
      if (!continues(i + 1)) return std::nullopt;
      units += static_cast<char16_t>((at(i) & 0x1F) << 6 | (at(i + 1) & 0x3F));
      i += 2;
    }
  }
  return units;
}

// Mostly ASCII with bytes of every kind between: through both UTF-8 conversions, against the
// plain loops over the units of the code-page layer.
TEST_P(AsciiKernels, Utf8ConversionsAgreeWithPlainLoops) {
  std::mt19937 random(8);
  auto mostlyAscii = [](std::mt19937& r) {
    return r() % 3 == 0 ? static_cast<char>(r()) : static_cast<char>(0x20 + r() % 95);
  };
  const std::string codePageText = drawn(random, 316, mostlyAscii);
  const std::string utf8 = PlainUtf8(CodePageToUtf16(codePageText));
  overSlices(codePageText, [](std::string_view text) {
    ASSERT_EQ(CodePageToUtf8(text), PlainUtf8(CodePageToUtf16(text)));
  });
  // Cut anywhere, the well-formed UTF-8 becomes malformed at some ends.
  overSlices(utf8, [](std::string_view bytes) {
    const std::optional<std::u16string> units = plainUnits(bytes);
    ASSERT_EQ(Utf8ToCodePage(bytes), units ? Utf16ToCodePage(*units) : std::string());
  });
  overSlices(codePageText, [](std::string_view bytes) {
    const std::optional<std::u16string> units = plainUnits(bytes);
    ASSERT_EQ(Utf8ToCodePage(bytes), units ? Utf16ToCodePage(*units) : std::string());
  });
}

ZELVORA_EACH_KERNEL(UrlKernels);
ZELVORA_EACH_KERNEL(AsciiKernels);

}  // namespace
}  // namespace zelvora
