// Base16, Base8, Base32, the integer radix conversion, UUencode, URL percent-encoding and the
// UTF-8 form of the pane code page.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "tests/support/Bytes.h"

namespace zelvora {
namespace {

using namespace std::string_literals;

// Inputs and results are std::string because some hold zero bytes. Such a literal needs the s
// suffix: without it the text would end at its first zero byte.
struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

// Random byte strings of lengths 0 to 100, the same on every run.
std::vector<std::string> randomTexts() {
  std::vector<std::string> texts;
  // 101 is prime, so 101 consecutive values of i give each length from 0 to 100 once (0, 37, 74,
  // 10, ...), and 300 texts cover each length at least twice.
  for (std::size_t i = 0; i < 300; ++i) texts.push_back(RandomBytes(i * 37 % 101, i));
  return texts;
}

// ---------------------------------------------------------------------------------------------
// Round trips of every encoder with its decoder

struct Codec {
  // std::function lets plain functions and the lambdas that chain two steps or split lines share
  // one table.
  const char* name;
  std::function<std::string(std::string_view)> encode, decode;
};

const Codec kCodecs[] = {
    {"Base16", Base16Encode, Base16Decode},
    {"Base8", Base8Encode, Base8Decode},
    {"Base32", Base32Encode, Base32Decode},
    {"URL", URLEncode, URLDecode},
    {"UTF8", [](std::string_view t) { return URLEncode(CodePageToUtf8(t)); },
     [](std::string_view t) { return Utf8ToCodePage(URLDecode(t)); }},
    // A UU line holds at most 45 bytes: encode in lines, decode line by line.
    {"UU",
     [](std::string_view t) {
       std::string lines;
       // The "i == 0" test gives the empty text one line too, a lone length character. 46 bytes
       // become two lines, of 45 bytes and 1 byte.
       for (std::size_t i = 0; i < t.size() || i == 0; i += 45) {
         lines += UUEncode(t.substr(i, 45)) + "\n";
       }
       return lines;
     },
     [](std::string_view t) {
       std::string bytes;
       // Relies on each line ending in a line feed, as the encoder above writes them. Without the
       // last one, find would return npos and the loop could not step on correctly.
       for (std::size_t start = 0; start < t.size();) {
         const std::size_t end = t.find('\n', start);
         bytes += UUDecode(t.substr(start, end - start));
         start = end + 1;
       }
       return bytes;
     }},
};

TEST(EncodingRoundTrip, AllByteValuesAndRandomTexts) {
  std::vector<std::string> texts = randomTexts();
  texts.push_back(AllBytes());
  texts.push_back("");
  for (const Codec& codec : kCodecs) {
    SCOPED_TRACE(codec.name);
    for (const std::string& text : texts) {
      const std::string encoded = codec.encode(text);
      // Only the UU entry may hold line breaks, since its wrapper adds them. The other encoders
      // must keep any text on a single line.
      if (std::string_view(codec.name) != "UU") {
        EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
      }
      EXPECT_EQ(codec.decode(encoded), text) << "encoded: " << encoded;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Base16 and Base8

// The worked examples of both encodings (bytes in CP949 where they are not ASCII).
struct Base16And8Case {
  const char* name;
  std::string input, base16, base8;
};
// Base8 cuts three bytes into eight 3-bit digits, "A" for 0 to "H" for 7. "A" is 01000001, read as
// 010 000 01 with a zero bit filled in: 2, 0, 2, so "CAC" and five "=" to complete the group of
// eight.
const Base16And8Case kBase16And8Examples[] = {
    {"empty", "", "", ""},
    {"A", "A", "EB", "CAC====="},
    {"Hi", "Hi", "EIGJ", "CCAGEE=="},
    {"abc", "abc", "GBGCGD", "DACGBBED"},
    {"abcd", "abcd", "GBGCGDGE", "DACGBBEDDBA====="},
    {"space", " ", "CA", "BAA====="},
    {"00 FF", "\x00\xFF"s, "AAPP", "AABHHE=="},
    {"FF FF FF", "\xFF\xFF\xFF", "PPPPPP", "HHHHHHHH"},
    {"Korean", "\xC7\xD1", "MHNB", "GBHFAE=="},
    {"line break", "a\r\nb", "GBANAKGC", "DACAGEBCDAE====="},
};

TEST(Base16And8, WorkedExamplesBothWays) {
  for (const auto& c : kBase16And8Examples) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Base16Encode(c.input), c.base16);
    EXPECT_EQ(Base8Encode(c.input), c.base8);
    EXPECT_EQ(Base16Decode(c.base16), c.input);
    EXPECT_EQ(Base8Decode(c.base8), c.input);
  }
}

// Decoder input beyond what the encoders write: spaces, "=" as a digit, texts one after the
// other, short final pairs and groups (only the whole bytes their characters hold).
const Case kBase16Decodes[] = {
    {"spaces between digits", "EI GJ", "Hi"},
    {"spaces only", "   ", ""},
    {"= counts as A", "E=", "\x40"},
    {"= first", "=B", "\x01"},
    {"odd length drops the lone digit", "EIGJE", "Hi"},
    {"single digit", "E", ""},
    {"zero byte", "AA", "\x00"s},
};
// Three bits a character: "CA" holds 6 bits and yields nothing, "CAC" holds 9 and yields one byte,
// "CCAGEE" holds 18 and yields two. A tested "=" ends only its own group, so decoding resumes at
// the next eight characters.
const Case kBase8Decodes[] = {
    {"two texts in a row", "CAC=====CAC=====", "AA"},
    {"whatever follows the tested = is ignored", "CCAGEE=H", "Hi"},
    {"spaces inside groups", "CCA GEE ==", "Hi"},
    {"spaces only", "  ", ""},
    {"group without padding, one byte", "CAC", "A"},
    {"group without padding, two bytes", "CCAGEE", "Hi"},
    {"two characters hold no whole byte", "CA", ""},
    {"five characters hold one byte", "CCAGE", "H"},
    {"seven characters hold two bytes", "DACGBBE", "ab"},
    {"full group, then a short one", "DACGBBEDDBA", "abcd"},
};

TEST(Base16And8, DecoderEdgeCases) {
  for (const auto& c : kBase16Decodes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Base16Decode(c.input), c.expected);
  }
  for (const auto& c : kBase8Decodes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Base8Decode(c.input), c.expected);
  }
}

// "=" is tested only at a group's 4th and 7th position (ending it after one or two bytes);
// anywhere else it reads as the digit "A".
TEST(Base16And8, EqualsSignAtEachPositionOfAGroup) {
  // 0x616263 in groups of three bits is 3, 0, 2, 6, 1, 1, 4, 3, hence these letters.
  const std::string group = "DACGBBED";  // "abc"
  for (std::size_t position = 1; position <= 8; ++position) {
    SCOPED_TRACE(position);
    std::string withPad = group, withA = group;
    withPad[position - 1] = '=';
    withA[position - 1] = 'A';
    // The three digits before the 4th position hold 9 bits, one whole byte; the six before the 7th
    // hold 18 bits, two bytes.
    if (position == 4) {
      EXPECT_EQ(Base8Decode(withPad), "a");
    } else if (position == 7) {
      EXPECT_EQ(Base8Decode(withPad), "ab");
    } else {
      // The expected value comes from the same decoder reading an "A". At position 2 the digit is
      // "A" already, so both texts must give "abc".
      EXPECT_EQ(Base8Decode(withPad), Base8Decode(withA));
    }
  }
}

// Length and padding for every input length mod 3; every prefix of a text holds the bytes
// whose bits are all present (mod 8).
TEST(Base16And8, LengthsPaddingAndPrefixes) {
  // Nine bytes make three whole groups, so the full encoding has no padding and each prefix of it
  // below ends in real digits.
  const std::string text = "\xC7\xD1\x00\xFFxyz!?"s;
  // One byte left over takes 3 digits and 5 "=", two bytes take 6 digits and 2 "=".
  const std::size_t padByRemainder[] = {0, 5, 2};
  for (std::size_t n = 1; n <= text.size(); ++n) {
    SCOPED_TRACE(n);
    const std::string base8 = Base8Encode(text.substr(0, n));
    EXPECT_EQ(base8.size(), (n + 2) / 3 * 8);
    EXPECT_EQ(base8.size() - base8.find_last_not_of('=') - 1, padByRemainder[n % 3]);
    EXPECT_EQ(Base16Encode(text.substr(0, n)).size(), 2 * n);
  }
  const std::string base8 = Base8Encode(text);
  // Whole bytes in the first k characters of a group, 3 * k / 8 rounded down. For k = 14 the loop
  // expects 1 * 3 + 2 = 5 bytes.
  const std::size_t bytesByCharacters[] = {0, 0, 0, 1, 1, 1, 2, 2, 3};
  for (std::size_t k = 0; k <= base8.size(); ++k) {
    SCOPED_TRACE(k);
    const std::size_t bytes = k / 8 * 3 + bytesByCharacters[k % 8];
    EXPECT_EQ(Base8Decode(base8.substr(0, k)), text.substr(0, bytes));
    // The Base16 text has only 18 characters while k runs to 24. Past its end substr clamps both
    // sides, so the last rounds compare the full text.
    EXPECT_EQ(Base16Decode(Base16Encode(text).substr(0, k)), text.substr(0, k / 2));
  }
}

// ---------------------------------------------------------------------------------------------
// Base32

// The worked examples (bytes in CP949 where they are not ASCII).
const Case kBase32Examples[] = {
    {"empty", "", ""},
    {"A", "A", "IE======"},
    {"Hi", "Hi", "JBUQ===="},
    {"abc", "abc", "MFRGG==="},
    {"abcd", "abcd", "MFRGGZA="},
    {"hello", "hello", "NBSWYbDP"},
    {"hello!", "hello!", "NBSWYbDPEE======"},
    {"space", " ", "EA======"},
    {"00 FF", "\x00\xFF"s, "ADfQ===="},
    {"five FF", "\xFF\xFF\xFF\xFF\xFF", "ffffffff"},
    {"Korean", "\xC7\xD1", "YfIQ===="},
    {"line break", "\r\n", "BUFA===="},
};

// Digits are 5 bits wide: "A" to "Z" for 0 to 25, then "a" to "f" for 26 to 31. "hello" splits
// into 13, 1, 18, 22, 24, 27, 3, 15, which is "NBSWYbDP"; the 27 shows as a lower-case "b".
TEST(Base32, WorkedExamplesBothWays) {
  for (const auto& c : kBase32Examples) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Base32Encode(c.input), c.expected);
    EXPECT_EQ(Base32Decode(c.expected), c.input);
  }
}

// Decoder input beyond what the encoder writes.
const Case kBase32Decodes[] = {
    {"spaces inside", "MF RG G===", "abc"},
    {"spaces only", "    ", ""},
    {"two texts in a row", "IE======IE======", "AA"},
    {"whatever follows the tested = is ignored", "IE=AAAAA", "A"},
    {"five zero bytes", "AAAAAAAA", "\0\0\0\0\0"s},
    {"lower-case digits", "ab======", "\xD6"},
    {"group without padding", "MFRGGZA", "abcd"},
    {"one character holds no byte", "M", ""},
    {"three characters hold one byte", "MFR", "a"},
    {"full group, then a short one", "NBSWYbDPEE", "hello!"},
};

// Lower-case digits are values of their own, not variants of the capitals: "ab" is 26 and 27, bits
// 11010 11011, whose first eight are 0xD6. The two bits left over are dropped.
TEST(Base32, DecoderEdgeCases) {
  for (const auto& c : kBase32Decodes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Base32Decode(c.input), c.expected);
  }
}

// "=" is tested only at a group's 3rd, 5th, 6th and 8th position (ending it after 1, 2, 3 or 4
// bytes); anywhere else it reads as the digit "A".
TEST(Base32, EqualsSignAtEachPositionOfAGroup) {
  const std::string group = "NBSWYbDP";  // "hello"
  // Indexed by position - 1, with 0 for a position that is not tested. The tested ones are where
  // the encoder's padding can begin: after 2, 4, 5 or 7 digits, which hold 10, 20, 25 or 35 bits
  // and so 1, 2, 3 or 4 whole bytes.
  const std::size_t bytesWhenTested[] = {0, 0, 1, 0, 2, 3, 0, 4};
  for (std::size_t position = 1; position <= 8; ++position) {
    SCOPED_TRACE(position);
    std::string withPad = group, withA = group;
    withPad[position - 1] = '=';
    withA[position - 1] = 'A';
    if (bytesWhenTested[position - 1] != 0) {
      EXPECT_EQ(Base32Decode(withPad),
                std::string("hello").substr(0, bytesWhenTested[position - 1]));
    } else {
      EXPECT_EQ(Base32Decode(withPad), Base32Decode(withA));
    }
  }
}

TEST(Base32, LengthsPaddingAndPrefixes) {
  const std::string text = "\xC7\xD1\x00\xFFxyz!?0123"s;
  // Left-over bytes 1, 2, 3 and 4 need 2, 4, 5 and 7 digits, and "=" fills the group up to eight.
  const std::size_t padByRemainder[] = {0, 6, 4, 3, 1};
  for (std::size_t n = 1; n <= text.size(); ++n) {
    SCOPED_TRACE(n);
    const std::string encoded = Base32Encode(text.substr(0, n));
    EXPECT_EQ(encoded.size(), (n + 4) / 5 * 8);
    EXPECT_EQ(encoded.size() - encoded.find_last_not_of('=') - 1, padByRemainder[n % 5]);
  }
  const std::string encoded = Base32Encode(text);
  // 5 * k / 8 rounded down, for the k characters of a group that is cut short.
  const std::size_t bytesByCharacters[] = {0, 0, 1, 1, 2, 3, 3, 4, 5};
  for (std::size_t k = 0; k <= encoded.size(); ++k) {
    SCOPED_TRACE(k);
    // The 13 bytes encode to 24 characters, the last three of them "=". At k = 23 and 24 the table
    // counts 14 and 15 bytes, and substr clamps them to the 13 there are.
    EXPECT_EQ(Base32Decode(encoded.substr(0, k)),
              text.substr(0, k / 8 * 5 + bytesByCharacters[k % 8]));
  }
}

// An independent standard Base32 decoder (bit accumulator over "A"-"Z", "2"-"7").
std::string standardBase32Decode(std::string_view text) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string bytes;
  unsigned buffer = 0;
  int bits = 0;
  for (const char c : text) {
    if (c == '=') break;
    // The caller must pass only characters of the alphabet or "=", as find would otherwise give
    // npos. At most 7 bits wait from earlier digits, so 16 bits are ample and the mask just
    // discards those already used.
    buffer = (buffer << 5 | static_cast<unsigned>(alphabet.find(c))) & 0xFFFF;
    bits += 5;
    // Each digit completes at most one byte. For "IE" the buffer is 8 * 32 + 4 = 260 with 10 bits;
    // shifted right by 2 it gives 65, "A", and the last 2 bits are left unused.
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>(buffer >> bits & 0xFF);
    }
  }
  return bytes;
}

// Standard Base32 texts whose digits are all "A"-"Z" are the same text here: random ones of 0 to
// 60 bytes (the unused low bits of the last digit zero, as an encoder writes them) decode to the
// standard decoder's bytes, and those bytes encode to the same text.
TEST(Base32, AgreesWithStandardBase32OverLettersOnly) {
  // The fixed seed repeats the same 500 texts on each run.
  std::mt19937 random(4648);
  for (int round = 0; round < 500; ++round) {
    const std::size_t n = random() % 61;
    // 8 * n bits rounded up to whole 5-bit digits. One byte takes 2 digits, 10 bits, of which 2
    // are unused.
    const std::size_t digits = (8 * n + 4) / 5;
    const unsigned unusedBits = static_cast<unsigned>(5 * digits - 8 * n);
    std::string text;
    for (std::size_t d = 0; d < digits; ++d) {
      unsigned value = random() % 26;
      // The re-encoding below can only match if the unused bits are zero. Clearing bits lowers the
      // value, so the digit stays a letter: with 2 unused bits, 25 becomes 24.
      if (d + 1 == digits) value &= ~((1u << unusedBits) - 1);
      text += static_cast<char>('A' + value);
    }
    // The outer modulo keeps a text that already fills its groups from getting eight more "=".
    text.append((8 - text.size() % 8) % 8, '=');
    SCOPED_TRACE(text);
    const std::string bytes = standardBase32Decode(text);
    // Checks the reference decoder first; a wrong length ends the test before its bytes are used
    // as the expected result.
    ASSERT_EQ(bytes.size(), n);
    EXPECT_EQ(Base32Decode(text), bytes);
    EXPECT_EQ(Base32Encode(bytes), text);
  }
}

// ---------------------------------------------------------------------------------------------
// Integer radix conversion

// The worked examples: one decimal text in the three radixes.
struct RadixCase {
  const char* decimal;
  const char* binary;
  const char* octal;
  const char* hexa;
};
// Digits are grouped from the right, eight for binary, three for octal and two for hexadecimal,
// and the first group is filled with zeros: 512 is octal 1000, written "001 000". Spaces in the
// decimal text are skipped, and spaces alone count as zero.
const RadixCase kIntToRadixExamples[] = {
    {"0", "00000000", "000", "00"},
    {"5", "00000101", "005", "05"},
    {"10", "00001010", "012", "0A"},
    {"255", "11111111", "377", "FF"},
    {"256", "00000001 00000000", "400", "01 00"},
    {"512", "00000010 00000000", "001 000", "02 00"},
    {"1 000", "00000011 11101000", "001 750", "03 E8"},
    {"4660", "00010010 00110100", "011 064", "12 34"},
    {"123456789", "00000111 01011011 11001101 00010101", "726 746 425", "07 5B CD 15"},
    {"2147483647", "01111111 11111111 11111111 11111111", "017 777 777 777", "7F FF FF FF"},
    {"   ", "00000000", "000", "00"},
    {"0000000005", "00000101", "005", "05"},
    // Beyond 31 bits the value is taken whole.
    {"2147483648", "10000000 00000000 00000000 00000000", "020 000 000 000", "80 00 00 00"},
    {"4294967296", "00000001 00000000 00000000 00000000 00000000", "040 000 000 000",
     "01 00 00 00 00"},
    {"18446744073709551616",
     "00000001 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000",
     "002 000 000 000 000 000 000 000", "01 00 00 00 00 00 00 00 00"},
};

TEST(Radix, IntToRadixExamples) {
  for (const auto& c : kIntToRadixExamples) {
    SCOPED_TRACE(c.decimal);
    EXPECT_EQ(IntToBinary(c.decimal), c.binary);
    EXPECT_EQ(IntToOctal(c.decimal), c.octal);
    EXPECT_EQ(IntToHexa(c.decimal), c.hexa);
    EXPECT_EQ(IntToRadix(c.decimal, 16), c.hexa);
  }
}

// The worked examples of the decimal direction, and texts beyond 31 bits.
struct ToIntCase {
  const char* digits;
  int radix;
  const char* decimal;
};
// Decimal results have at least two digits, so 5 is "05" and zero is "00". Spaces may stand
// anywhere between the digits, and leading zeros do not lengthen the result.
const ToIntCase kRadixToIntExamples[] = {
    {"101", 2, "05"},
    {"1 0000 0000", 2, "256"},
    {"11111111", 2, "255"},
    {"7", 8, "07"},
    {"777", 8, "511"},
    {"001 234", 8, "668"},
    {"5", 16, "05"},
    {"FFF", 16, "4095"},
    {"12 34", 16, "4660"},
    {"00 00 00 00 00 01", 16, "01"},
    {"7FFFFFFF", 16, "2147483647"},
    {"0", 2, "00"},
    {"0", 8, "00"},
    {"0", 16, "00"},
    {"  ", 2, "00"},
    {"80000000", 16, "2147483648"},
    {"FFFFFFFF", 16, "4294967295"},
    {"1 00000000", 16, "4294967296"},
    {"777777777777", 8, "68719476735"},
    {"10000000000000000000000000000000000000000000000000000000000000000", 2,
     "18446744073709551616"},
    {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 16, "340282366920938463463374607431768211455"},
};

TEST(Radix, RadixToIntExamples) {
  for (const auto& c : kRadixToIntExamples) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(RadixToInt(c.digits, c.radix), c.decimal);
  }
  EXPECT_EQ(BinaryToInt("101"), "05");
  EXPECT_EQ(OctalToInt("777"), "511");
  EXPECT_EQ(HexaToInt("FFF"), "4095");
}

// The empty text gives an empty result, unlike a text of spaces, which is zero. Unsupported
// radixes are answered with an empty string and no exception. IntToRadix and RadixToInt turn down
// 10 as well, although IntToBase accepts it.
TEST(Radix, EmptyTextAndOtherRadixGiveNothing) {
  EXPECT_EQ(IntToRadix("", 2), "");
  EXPECT_EQ(IntToRadix("5", 10), "");
  EXPECT_EQ(IntToRadix("5", 3), "");
  EXPECT_EQ(RadixToInt("", 16), "");
  EXPECT_EQ(RadixToInt("5", 10), "");
  EXPECT_EQ(IntToBase(DigitsToInt("5", 10), 7, 1), "");
}

// Limbs are 32 bits wide with the lowest first, so 2 to the power 32 is {0, 1}. Zero has no limbs
// at all, however many zeros were written.
TEST(Radix, DigitsToIntIsTheValueInEveryRadix) {
  EXPECT_TRUE(DigitsToInt("", 10).limbs.empty());
  EXPECT_TRUE(DigitsToInt("0000", 16).limbs.empty());
  EXPECT_EQ(DigitsToInt("4294967296", 10).limbs, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(DigitsToInt("4294967296", 10), DigitsToInt("1 0000 0000", 16));
  EXPECT_EQ(DigitsToInt("4294967296", 10), DigitsToInt("40000000000", 8));
  EXPECT_EQ(DigitsToInt("4294967296", 10), DigitsToInt("1" + std::string(32, '0'), 2));
}

// The last argument is the group width. Radix 16 puts a space between groups, so width 1 separates
// each digit, while radix 10 only pads: 1000 at width 3 grows to six digits. A one-digit decimal
// gets its leading zero even at width 1.
TEST(Radix, IntToBaseGroupWidths) {
  const BigUnsigned value = DigitsToInt("1000", 10);
  EXPECT_EQ(IntToBase(value, 10, 1), "1000");
  EXPECT_EQ(IntToBase(value, 10, 3), "001000");  // padded, never grouped
  EXPECT_EQ(IntToBase(value, 16, 1), "3 E 8");
  EXPECT_EQ(IntToBase(value, 16, 8), "000003E8");
  EXPECT_EQ(IntToBase(DigitsToInt("7", 10), 10, 1), "07");
}

// Random 64-bit values against the standard library's own digits (spaces and leading zeros
// aside), and each conversion read back.
TEST(Radix, AgreesWithStandardDigitsUpTo64Bits) {
  std::mt19937_64 random(902);
  // Strips what the converter adds for display. A text of zeros only must come back as "0",
  // because that is what to_chars writes for zero.
  auto plain = [](std::string text) {
    text = RemoveSpaces(text);
    const auto first = text.find_first_not_of('0');
    return first == std::string::npos ? "0" : text.substr(first);
  };
  for (int round = 0; round < 2000; ++round) {
    // The random shift varies the bit length from 64 down to 1; unshifted values would nearly all
    // be close to 64 bits long.
    const std::uint64_t value = random() >> (random() % 64);
    const std::string decimal = std::to_string(value);
    const std::string twoDigitDecimal = value < 10 ? "0" + decimal : decimal;
    for (const int radix : {2, 8, 16}) {
      // 64 binary digits are the longest case. to_chars writes no terminator, so the string is
      // built from the end pointer it returns.
      char digits[65];
      const auto end = std::to_chars(digits, digits + 65, value, radix).ptr;
      std::string expected(digits, end);
      // to_chars writes "a" to "f", the converter "A" to "F".
      for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const std::string converted = IntToRadix(decimal, radix);
      ASSERT_EQ(plain(converted), expected) << decimal << " radix " << radix;
      ASSERT_EQ(RadixToInt(converted, radix), twoDigitDecimal) << converted;
    }
  }
}

TEST(Radix, LongNumbersConvertBothWays) {
  std::mt19937 random(10000);
  // The first digit is 1 to 9: a leading zero would be lost on the way back and break the
  // comparison.
  std::string decimal(1, '1' + random() % 9);
  for (int i = 1; i < 2000; ++i) decimal += static_cast<char>('0' + random() % 10);
  EXPECT_EQ(HexaToInt(IntToHexa(decimal)), decimal);
  EXPECT_EQ(OctalToInt(IntToOctal(decimal)), decimal);
  EXPECT_EQ(BinaryToInt(IntToBinary(decimal)), decimal);
  // Leading zeros do not survive the round trip, so the result is the number without them.
  EXPECT_EQ(HexaToInt(IntToHexa("000" + decimal)), decimal);
}

// ---------------------------------------------------------------------------------------------
// UUencode

// Worked examples, and short final groups completed with zero bytes.
const Case kUUEncodes[] = {
    {"empty", "", "`"},
    {"Cat", "Cat", "#0V%T"},
    {"ABC", "ABC", "#04)#"},
    {"zero bytes", "\0\0\0"s, "#````"},
    {"FF bytes", "\xFF\xFF\xFF", "#____"},
    {"one byte", "C", "!0P``"},
    {"two bytes", "Ca", "\"0V$`"},
    {"Korean and line break", "\xC7\xD1\r\n", "$Q]$-\"@``"},
};

// The first character is the byte count plus 32, then each 6-bit value plus 32, with a grave
// accent for 0. "Cat" is 16, 54, 5, 52, written "0V%T" after "#" for 3. UUEncodeGroups writes the
// groups without the count, so the empty text gives nothing there.
TEST(UU, EncodeExamples) {
  for (const auto& c : kUUEncodes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UUEncode(c.input), c.expected);
  }
  EXPECT_EQ(UUEncodeGroups("Cat"), "0V%T");
  EXPECT_EQ(UUEncodeGroups(""), "");
}

// Lines written by Python's binascii.b2a_uu(data, backtick=True), its line feed left off.
const Case kStandardUULines[] = {
    {"00 01 02", "\x00\x01\x02"s, "#``$\""},
    {"Man", "Man", "#36%N"},
    {"20-25", " !\"#$%", "&(\"$B(R0E"},
    {"Korean", "\xC7\xD1\xB0\xA1\xBE\xC8", "&Q]&PH;[("},
    {"00-2C",
     [] {
       // 45 bytes, the longest line: its length character is 45 + 32 = 77, "M".
       std::string s;
       for (int b = 0; b < 45; ++b) s += static_cast<char>(b);
       return s;
     }(),
     R"uu(M``$"`P0%!@<("0H+#`T.#Q`1$A,4%187&!D:&QP='A\@(2(C)"4F)R@I*BLL)uu"},
    {"D3-FF",
     [] {
       std::string s;
       // The counter is an int so that it can reach 0x100 and end the loop after byte 0xFF.
       for (int b = 0xD3; b < 0x100; ++b) s += static_cast<char>(b);
       return s;
     }(),
     R"uu(MT]35UM?8V=K;W-W>W^#AXN/DY>;GZ.GJZ^SM[N_P\?+S]/7V]_CY^OO\_?[_)uu"},
};

// Each input is a multiple of three bytes long, so no zero bytes are filled in and the lines can
// match another encoder's exactly. The decoder must also accept the line feed that such lines
// normally carry.
TEST(UU, AgreesWithStandardLinesForWholeGroups) {
  for (const auto& c : kStandardUULines) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UUEncode(c.input), c.expected);
    EXPECT_EQ(UUDecode(c.expected), c.input);
    EXPECT_EQ(UUDecode(c.expected + "\n"), c.input);
  }
}

TEST(UU, LengthLimit) {
  // 15 groups of four characters and the length character make 61.
  const std::string line = UUEncode(std::string(45, 'x'));
  EXPECT_EQ(line.size(), 61u);
  EXPECT_EQ(line.front(), 'M');
  // Both texts are 46 bytes long; a line break counts towards the limit like any other bytes.
  for (const std::string& text : {std::string(46, 'x'), std::string(44, 'x') + "\r\n"}) {
    try {
      UUEncode(text);
      ADD_FAILURE() << "no error for " << text.size() << " bytes";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "UUEncode: String too long");
    }
  }
}

// Worked examples of the decoder, and the cases a line may not hold what its length says.
const Case kUUDecodes[] = {
    {"Cat", "#0V%T", "Cat"},
    {"line break after", "#0V%T\r\n", "Cat"},
    {"further lines", "#0V%T\r\n`\r\nend", "Cat"},
    {"length cuts", "!0V%T", "C"},
    {"grave accent keeps all", "`0V%T", "Cat"},
    {"grave accent alone", "`", ""},
    {"lower case read modulo 64", "#0v%t", "\x41\x61\x54"},
    {"space reads as 0", "# V%T", "\x03\x61\x74"},
    {"grave accent reads as 0", "#`V%T", "\x03\x61\x74"},
    {"zero bytes", "#````", "\0\0\0"s},
    {"length beyond the decoded bytes keeps those", "M0V%T", "Cat"},
    {"length character alone", "#", ""},
    {"final three characters, the fourth read as 0", "#0V%", "Ca@"},
    {"final two characters, the others read as 0", "#0V", "C`\0"s},
    {"final single character ignored", "&0V%T!", "Cat"},
    {"highest length character", "a0V%T", "Cat"},
};

// The length character cuts the decoded bytes but does not add any: "!" keeps 1 of 3, "M" asks for
// 45 and still gives 3. "a" is 97 - 32 = 65 and keeps all three; reduced modulo 64 it would be 1
// and leave just "C". The digits are reduced: "v" is 86, read as 22.
TEST(UU, DecodeExamples) {
  for (const auto& c : kUUDecodes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UUDecode(c.input), c.expected);
  }
  // No length character here, so nothing is cut: the final "0V" is completed with two zero values
  // and yields three bytes, the last of them zero.
  EXPECT_EQ(UUDecodeGroups("0V%T0V"), "CatC`\0"s);
}

// First bytes that are no length character (0x21-0x61), and the empty text.
const char* const kUUDecodeRefusals[] = {"begin 644 x", " 0V%T", "\r\n#0V%T", "b0V%T",
                                         "\x80",        "\x20",  ""};

// Space (0x20) and "b" (0x62) are the nearest neighbours of the accepted range on either side. The
// empty text is refused too, although UUEncode turns an empty input into a lone grave accent,
// which does decode.
TEST(UU, DecodeRefusals) {
  for (const std::string text : kUUDecodeRefusals) {
    SCOPED_TRACE(text);
    try {
      UUDecode(text);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "UUDecode: Incorrect string format");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// URL percent-encoding

// The encoding examples, the CP949 bytes of Korean characters among them.
const Case kURLEncodes[] = {
    {"empty", "", ""},
    {"space", "a b", "a+b"},
    {"unreserved of other schemes", "A-Z_1.2~", "A%2DZ%5F1.2%7E"},
    {"plus and equals", "x+y=z", "x%2By%3Dz"},
    {"percent", "50%", "50%25"},
    {"kept punctuation", "*.@", "*.@"},
    {"line break", "Line1\r\nLine2", "Line1%0D%0ALine2"},
    {"solidus", "a/b", "a%2Fb"},
    {"Korean", "\xB0\xA1", "%B0%A1"},
    {"two Korean characters", "\xBE\xC8\xB3\xE7", "%BE%C8%B3%E7"},
    {"zero byte", "\0"s, "%00"},
};

TEST(URL, EncodeExamples) {
  for (const auto& c : kURLEncodes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(URLEncode(c.input), c.expected);
  }
}

TEST(URL, EveryByteIsKeptOrEscaped) {
  // The literal's terminator is not part of the view, so byte 0 is not found in it and is expected
  // as "%00".
  const std::string_view kept = "*.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    // Room for "%", two digits and the terminator snprintf adds.
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", b);
    const std::string expected = kept.find(static_cast<char>(b)) != std::string_view::npos ? byte
                                 : b == ' '                                                ? "+"
                                                                                           : escape;
    EXPECT_EQ(URLEncode(byte), expected);
  }
}

// The decoding examples: how "%" swallows the two positions after it.
const Case kURLDecodes[] = {
    {"plus and escape", "a+b%20c", "a b c"},
    {"escapes", "%41%42", "AB"},
    {"lower-case hex", "%4a", "J"},
    {"upper-case hex", "%4A", "J"},
    {"lone percent at the end", "100%", "100"},
    {"percent with one character", "10%4", "10"},
    {"percent swallows a space and a letter", "50% off", "50ff"},
    {"percent swallows two non-hex", "%zz1", "1"},
    {"one hex digit is not enough", "%G1", ""},
    {"percent swallows a percent", "%%41", "1"},
    {"escaped plus", "%2B", "+"},
    {"zero byte", "%00", "\0"s},
    {"other bytes pass", "a b\r\n\xB0\xA1", "a b\r\n\xB0\xA1"},
};

// A "%" takes the next two positions whatever they hold and writes a byte only if both are hex
// digits. In "50% off" it takes the space and the first "o", leaving "50ff"; in "%%41" it takes
// "%4", leaving "1". With fewer than two characters after it, the rest of the text is dropped.
TEST(URL, DecodeExamples) {
  for (const auto& c : kURLDecodes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(URLDecode(c.input), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// UTF-8 form of the pane code page

// CP949 bytes and their UTF-8 form.
const Case kCodePageToUtf8[] = {
    {"empty", "", ""},
    {"ASCII", "abc\r\n", "abc\r\n"},
    {"U+AC00", "\xB0\xA1", "\xEA\xB0\x80"},
    {"U+C548 U+B155", "\xBE\xC8\xB3\xE7", "\xEC\x95\x88\xEB\x85\x95"},
    {"U+D55C", "\xC7\xD1", "\xED\x95\x9C"},
};

// U+AC00 is 1010 110000 000000 in groups of 4, 6 and 6 bits, which gives EA B0 80. Each row is
// checked in both directions and in the escaped form as well.
TEST(Utf8, FromCodePage) {
  for (const auto& c : kCodePageToUtf8) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodePageToUtf8(c.input), c.expected);
    EXPECT_EQ(Utf8ToCodePage(c.expected), c.input);
    EXPECT_EQ(URLEncode(CodePageToUtf8(c.input)), URLEncode(c.expected));
  }
  EXPECT_EQ(URLEncode(CodePageToUtf8("\xB0\xA1")), "%EA%B0%80");
  EXPECT_EQ(URLEncode(CodePageToUtf8("\xBE\xC8\xB3\xE7")), "%EC%95%88%EB%85%95");
}

// Malformed UTF-8 gives an empty result: nothing decoded before the fault survives.
const Case kMalformedUtf8[] = {
    {"three-byte sequence cut short", "\xEA\xB0", ""},
    {"bad continuation byte", "\xC3\x28", ""},
    {"lone lead byte", "\xE9", ""},
    {"four-byte sequence at the end", "\xF0\x9F\x98\x80", ""},
    {"fault after good text", "abc\xEA\xB0\x80\xC3", ""},
    {"continuation byte missing in the middle", "\xE0\x41\x80", ""},
    {"third byte no continuation", "\xEA\xB0\x41", ""},
    {"lead byte where a continuation must be", "\xC3\xC3\xA9", ""},
};

// A four-byte sequence is not read as one character: F0 9F 98 is taken as three bytes, and the 80
// left over then starts a two-byte form with no second byte, so the whole result is empty.
TEST(Utf8, MalformedGivesEmpty) {
  for (const auto& c : kMalformedUtf8) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCodePage(c.input), c.expected);
  }
}

// What the decoder accepts that strict UTF-8 would not: each sequence is one code unit.
struct UnitsCase {
  const char* name;
  std::string utf8;
  std::u16string units;
};
// In these rows a non-ASCII lead byte with bit 0x20 set takes three bytes and one without it takes
// two, with no check for overlong forms: C1 81 is 1 * 64 + 1 = 0x41, "A". F0 9F 98 keeps 0, 0x1F
// and 0x18, which is 0x7D8.
const UnitsCase kLenientUtf8[] = {
    {"overlong zero", "\xC0\x80", u"\0"s},
    {"continuation byte as lead", "\x80\x80", u"\0"s},
    {"0xA0 starts three bytes", "\xA0\x80\x80", u"\0"s},
    {"surrogate unit", "\xED\xA0\x80", u"\xD800"},
    {"overlong A", "\xC1\x81", u"A"},
    {"Latin small e with acute", "abc\xC3\xA9", u"abc\u00E9"},
    {"four-byte form read as three bytes and a two-byte form", "\xF0\x9F\x98\x80\x80",
     u"\u07D8\0"s},
};

TEST(Utf8, LenientForms) {
  for (const auto& c : kLenientUtf8) {
    SCOPED_TRACE(c.name);
    // The expected units pass through Utf16ToCodePage, so a unit without a CP949 form is replaced
    // the same way on both sides. The two fixed results after the loop pin down what that gives.
    EXPECT_EQ(Utf8ToCodePage(c.utf8), Utf16ToCodePage(c.units));
  }
  EXPECT_EQ(Utf8ToCodePage("\xED\xA0\x80"), "?");
  EXPECT_EQ(Utf8ToCodePage("\xC0\x80"), "\0"s);
}

// A code unit at or above 0x800 (a surrogate too) is three bytes; none is ever four.
TEST(Utf8, EveryUnitEncodedOnItsOwn) {
  // The bytes need not form whole CP949 characters; they must still come back unchanged.
  EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(AllBytes())), AllBytes());
  // The loop variable is unsigned char on purpose: where char is signed, bytes from 0x80 up would
  // be negative and pass the comparison unnoticed.
  for (const unsigned char c : CodePageToUtf8(AllBytes())) EXPECT_LT(c, 0xF0);
}

// iconv's own CP949 <-> UTF-8 agrees for every character of the code page.
TEST(Utf8, AgreesWithIconvForEveryCodePageCharacter) {
  iconv_t toUtf8 = iconv_open("UTF-8", "CP949");
  // iconv_open reports failure as -1 cast to iconv_t, and the test must stop before such a handle
  // is used.
  ASSERT_NE(toUtf8, reinterpret_cast<iconv_t>(-1));
  // Gives the UTF-8 form, or nullopt when iconv rejects the pair. The text is taken by value
  // because iconv wants a pointer to non-const characters.
  auto iconvUtf8 = [&](std::string text) -> std::optional<std::string> {
    char out[16];
    char* in = text.data();
    char* o = out;
    std::size_t inLeft = text.size(), outLeft = sizeof out;
    // The null call returns the descriptor to its initial state, so a rejected pair cannot
    // influence the next one.
    iconv(toUtf8, nullptr, nullptr, nullptr, nullptr);
    if (iconv(toUtf8, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    // iconv has moved o past the last byte written, so the range from out to o is the result.
    return std::string(out, o);
  };
  int characters = 0, mismatches = 0;
  std::string firstMismatch;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x41; trail <= 0xFE; ++trail) {
      const std::string character{static_cast<char>(lead), static_cast<char>(trail)};
      const std::optional<std::string> utf8 = iconvUtf8(character);
      // The loops run over more byte pairs than CP949 assigns; those iconv rejects are left out of
      // the comparison.
      if (!utf8) continue;
      ++characters;
      if (CodePageToUtf8(character) != *utf8 || Utf8ToCodePage(*utf8) != character) {
        // Mismatches are counted and only the first is kept, in escaped form so that it is
        // readable in the output. One failure line then stands for thousands of pairs.
        if (mismatches++ == 0) firstMismatch = URLEncode(character);
      }
    }
  }
  iconv_close(toUtf8);
  // Guards against an empty success: if iconv rejected nearly all pairs, there would be no
  // mismatches either.
  EXPECT_GT(characters, 17000);
  EXPECT_EQ(mismatches, 0) << "first: " << firstMismatch;
}

}  // namespace
}  // namespace zelvora
