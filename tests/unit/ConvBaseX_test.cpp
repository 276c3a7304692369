// Digit tables, input checks and the Base64 family.

#include <gtest/gtest.h>

#include <string>

#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "tests/support/Bytes.h"

namespace zelvora {
namespace {

using namespace std::string_literals;

TEST(DigitTables, ValueTableIsTheInverseOfTheAlphabet) {
  ASSERT_EQ(BaseXAlphabet.size(), 65u);
  int digits = 0;
  for (int code = 0; code < 128; ++code) {
    const unsigned char value = BaseXValueTable[code];
    if (value == 255) continue;
    ++digits;
    EXPECT_EQ(static_cast<unsigned char>(BaseXAlphabet[value]), code);
  }
  EXPECT_EQ(digits, 65);
  for (int code = 0x80; code < 0x100; ++code) {
    EXPECT_EQ(BaseXValue(static_cast<unsigned char>(code)), 255) << code;
    EXPECT_EQ(AlphabetIndex(static_cast<unsigned char>(code)), -1) << code;
  }
  EXPECT_EQ(AlphabetIndex('='), 64);
  EXPECT_EQ(AlphabetIndex('A'), 0);
  EXPECT_EQ(AlphabetIndex('/'), 63);
  EXPECT_EQ(AlphabetIndex('-'), -1);
}

TEST(RemoveSpaces, RemovesOnlyTheSpaceByte) {
  EXPECT_EQ(RemoveSpaces(""), "");
  EXPECT_EQ(RemoveSpaces("   "), "");
  EXPECT_EQ(RemoveSpaces(" a b\tc\r\n\xB0 \xA1 "), "ab\tc\r\n\xB0\xA1");
}

// The accept and refuse lists of the decode commands' digit check.
TEST(IsBaseXText, AcceptsDigitsPadsAndSpacesOfItsBase) {
  struct Case {
    const char* name;
    std::string text;
    int base;
    bool accepted;
  };
  const Case cases[] = {
      {"space removed", "EI GJ", 16, true},
      {"line break", "EIGJ\r\n", 16, false},
      {"lower case base16", "eigj", 16, false},
      {"Q is no base16 digit", "Q", 16, false},
      {"Q is a base32 digit", "Q", 32, true},
      {"0 is index 52", "0", 32, false},
      {"f is base32 digit 31", "abcdef", 32, true},
      {"g is beyond base32", "g", 32, false},
      {"base64 symbols", "+/09", 64, true},
      {"minus", "-", 64, false},
      {"pads only", "==", 8, true},
      {"pads anywhere base8", "A=B=", 8, true},
      {"pads anywhere base16", "A=B=", 16, true},
      {"pads anywhere base32", "A=B=", 32, true},
      {"pads anywhere base64", "A=B=", 64, true},
      {"H is the last base8 digit", "ABCDEFGH", 8, true},
      {"I is beyond base8", "I", 8, false},
      {"digits in base8", "1", 8, false},
      {"spaces only", "    ", 64, true},
      {"empty", "", 64, true},
      {"tab", "QQ\tQQ", 64, false},
      {"korean character", "QQ\xB0\xA1", 64, false},
      {"high byte alone", "\xFF", 64, false},
      {"zero byte", "QQ\0QQ"s, 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsBaseXText(c.text, c.base), c.accepted);
  }
}

// The accept and refuse lists of the radix commands' digit check.
TEST(IsRadixText, AcceptsDigitsOfItsRadixAndSpaces) {
  struct Case {
    const char* name;
    std::string text;
    int radix;
    bool accepted;
  };
  const Case cases[] = {
      {"grouped hex", "12 34", 16, true},
      {"lower-case hex", "ff", 16, false},
      {"hex letter in decimal", "1F", 10, false},
      {"sign", "-5", 10, false},
      {"plus sign", "+5", 10, false},
      {"point", "1.5", 10, false},
      {"comma", "1,000", 10, false},
      {"two in binary", "102", 2, false},
      {"binary", "1 0000 0000", 2, true},
      {"octal", "777", 8, true},
      {"eight in octal", "8", 8, false},
      {"decimal with line break", "255\r\n", 10, false},
      {"spaces only", "   ", 10, true},
      {"empty", "", 2, true},
      {"korean character", "1\xB0\xA1", 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsRadixText(c.text, c.radix), c.accepted);
  }
}

struct CodecCase {
  const char* name;
  std::string input;
  std::string expected;
};

// Standard Base64 of RFC 4648 section 4, plus the CP949 and high-byte examples.
const CodecCase kEncodeCases[] = {
    {"empty", "", ""},
    {"one byte", "A", "QQ=="},
    {"two bytes", "AB", "QUI="},
    {"three bytes", "ABC", "QUJD"},
    {"five bytes", "Hello", "SGVsbG8="},
    {"line break inside", "A\r\nB", "QQ0KQg=="},
    {"cp949 character", "\xB0\xA1", "sKE="},
    {"high bytes", "\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF", "+Pn6+/z9/v8="},
    {"zero bytes", "\0\0\0\0"s, "AAAAAA=="},
    {"rfc 4648 foobar", "foobar", "Zm9vYmFy"},
    {"rfc 4648 fooba", "fooba", "Zm9vYmE="},
};

TEST(Base64Encode, GivesPaddedStandardBase64) {
  for (const CodecCase& c : kEncodeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Base64Encode(c.input), c.expected);
    EXPECT_EQ(MimeEncode(c.input), c.expected);
    std::string unpadded = c.expected;
    unpadded.erase(unpadded.find_last_not_of('=') + 1);
    EXPECT_EQ(RawBase64Encode(c.input), unpadded);
  }
}

TEST(Base64Encode, NeverWritesALineBreak) {
  const std::string text(100, 'x');
  EXPECT_EQ(Base64Encode(text).size(), 136u);
  EXPECT_EQ(Base64Encode(std::string(3000, 'y')).find_first_of("\r\n"), std::string::npos);
}

// Worked examples of the table-driven decoder: where line breaks are skipped, how "=" and
// characters outside the alphabet read in each position, and what a short final group yields.
TEST(Base64Decode, ReadsMalformedTextByItsTable) {
  const CodecCase cases[] = {
      {"two groups on two lines", "QUJD\r\nQUJD\r\n", "ABCABC"},
      {"space removed", "QU JD", "ABC"},
      {"pad ends only its group", "QQ==QUJD", "AABC"},
      {"outside alphabet reads as slash", "QU*D", "\x41\x4F\xC3"},
      {"slash", "QU/D", "\x41\x4F\xC3"},
      {"pad first reads as A", "=UJD", "\x01\x42\x43"},
      {"A first", "AUJD", "\x01\x42\x43"},
      {"pad second reads as A", "Q=JD", "\x40\x02\x43"},
      {"pad third ends the group", "QQ=A", "A"},
      {"pad fourth ends after two", "QUI=", "AB"},
      {"three characters", "QUJ", "\x41\x42\x7F"},
      {"two characters", "QQ", "\x41\x0F\xFF"},
      {"one character", "Q", "\x43\xFF\xFF"},
      {"line break inside a group", "QU\r\nJD", "\x41\x4F\xFF\x24\x3F\xFF"},
      {"high byte reads as slash",
       "QU\xB0"
       "D",
       "\x41\x4F\xC3"},
      {"only line breaks", "\r\n\r\n", ""},
      {"empty", "", ""},
  };
  for (const CodecCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Base64Decode(c.input), c.expected);
  }
}

TEST(Base64Decode, WrappedTextDecodesAsOneLineOnlyWhenLinesAreWholeGroups) {
  const std::string bytes = RandomBytes(300, 7);
  const std::string encoded = Base64Encode(bytes);
  auto wrapped = [&](std::size_t width) {
    std::string text;
    for (std::size_t i = 0; i < encoded.size(); i += width) {
      text += encoded.substr(i, width) + "\r\n";
    }
    return text;
  };
  EXPECT_EQ(Base64Decode(wrapped(76)), bytes);
  EXPECT_NE(Base64Decode(wrapped(10)), bytes);
}

// The caller's-alphabet decoder behind the MIME and XX commands.
TEST(CustomBase64Decode, MimeAndXXForms) {
  struct Case {
    const char* name;
    std::string (*decode)(std::string_view);
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"mime short group of zero bits", MimeDecode, "QQ", "A"},
      {"mime short group keeps set bits", MimeDecode, "QR", "\x41\x10"},
      {"mime trailing pads dropped", MimeDecode, "QQ=====", "A"},
      {"mime pads only", MimeDecode, "====", ""},
      {"mime five characters", MimeDecode, "QUJDQ", "\x41\x42\x43\x40"},
      {"mime line break reads as A", MimeDecode, "QUJD\r\nQUJD",
       "\x41\x42\x43\x00\x04\x14\x24\x30"s},
      {"mime pad before line break", MimeDecode, "QQ==\r\n", "\x41\x00\x00\x00"s},
      {"mime inner pad reads as A", MimeDecode, "Q=JD", "\x40\x02\x43"},
      {"mime minus reads as A", MimeDecode, "-UJD", "\x01\x42\x43"},
      {"mime empty", MimeDecode, "", ""},
      {"xx abc", XXDecode, "EI71", "ABC"},
      {"xx one byte", XXDecode, "EE", "A"},
      {"xx hello", XXDecode, "G4JgP4w", "Hello"},
      {"xx pads are characters", XXDecode, "EI71==", "\x41\x42\x43\x00"s},
      {"xx empty", XXDecode, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.decode(c.input), c.expected);
  }
}

TEST(CustomBase64, RefusesAnAlphabetOfAnotherLength) {
  for (std::string_view alphabet : {std::string_view(""), BaseXAlphabet}) {
    SCOPED_TRACE(alphabet.size());
    try {
      CustomBase64Encode("abc", alphabet, true, 4, '=');
      FAIL() << "encoder accepted the alphabet";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "Alphabet must contain 64 characters.");
    }
    EXPECT_THROW(CustomBase64Decode("abc", alphabet, {}), Error);
  }
}

TEST(CustomBase64Encode, PadsToTheBlockSizeOnly) {
  const std::string_view alphabet = BaseXAlphabet.substr(0, 64);
  EXPECT_EQ(CustomBase64Encode("A", alphabet, false, 4, '='), "QQ");
  EXPECT_EQ(CustomBase64Encode("A", alphabet, true, 1, '='), "QQ");
  EXPECT_EQ(CustomBase64Encode("A", alphabet, true, 8, '#'), "QQ######");
  EXPECT_EQ(CustomBase64Encode("ABCD", alphabet, true, 3, '='), "QUJDRA");
  EXPECT_EQ(CustomBase64Encode("ABCDE", alphabet, true, 3, '='), "QUJDREU==");
}

// The all-or-nothing decoder of the RC4 cipher text.
TEST(RawBase64Decode, AllOrNothing) {
  const CodecCase cases[] = {
      {"three bytes", "QUJD", "ABC"},
      {"two bytes", "QUI", "AB"},
      {"no whole byte", "Q", ""},
      {"pads take part as 64", "QQ==", "\x41\x10\x40"},
      {"leftover bits dropped", "QUJDR", "ABC"},
      {"one bad character empties all", "QU*D", ""},
      {"line break empties all", "QUJD\r\n", ""},
      {"space empties all", "QU JD", ""},
      {"high byte empties all", "QUJ\xB0", ""},
      {"empty", "", ""},
  };
  for (const CodecCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RawBase64Decode(c.input, c.input.size()), c.expected);
  }
  EXPECT_EQ(RawBase64Decode("QUJDQUJD", 4), "ABC");
  EXPECT_EQ(RawBase64Decode("QUJD", 100), "ABC") << "a count beyond the text reads the text only";
}

TEST(Base64Family, EveryByteValueAndLengthRoundTrips) {
  std::vector<std::string> texts = {AllBytes()};
  for (std::size_t length = 0; length <= 70; ++length) texts.push_back(RandomBytes(length, length));
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    const std::string padded = Base64Encode(text);
    EXPECT_EQ(padded.size(), (text.size() + 2) / 3 * 4);
    EXPECT_EQ(Base64Decode(padded), text);
    EXPECT_EQ(MimeEncode(text), padded);
    EXPECT_EQ(MimeDecode(padded), text);
    const std::string raw = RawBase64Encode(text);
    EXPECT_EQ(raw.size(), (text.size() * 4 + 2) / 3);
    EXPECT_EQ(raw.find('='), std::string::npos);
    EXPECT_EQ(RawBase64Decode(raw, raw.size()), text);
  }
}

TEST(RawBase64, PrefixOfWholeGroupsDecodesToPrefixOfText) {
  const std::string text = RandomBytes(60, 5);
  const std::string raw = RawBase64Encode(text);
  for (std::size_t groups = 1; groups * 4 <= raw.size(); ++groups) {
    SCOPED_TRACE(groups);
    EXPECT_EQ(RawBase64Decode(raw, groups * 4), text.substr(0, groups * 3));
  }
}

}  // namespace
}  // namespace zelvora
