// The code-page layer between the panes' CP949 bytes and UTF-16.

#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "codecs/CodePage.h"
#include "codecs/CodePageExact.h"
#include "codecs/CodePageKernels.h"
#include "codecs/ConvBaseX.h"
#include "tests/support/Bytes.h"
#include "tests/support/PlainUtf8.h"

namespace zelvora {
namespace {

// Reference conversion straight through iconv, for text that is valid in the code page.
std::u16string iconvToUtf16(const std::string& text) {
  iconv_t cd = iconv_open("UTF-16LE", "CP949");
  std::u16string out(text.size() + 1, u'\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outPtr = reinterpret_cast<char*>(out.data());
  std::size_t outLeft = out.size() * 2;
  const std::size_t status = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  EXPECT_NE(status, static_cast<std::size_t>(-1));
  out.resize(out.size() - outLeft / 2);
  return out;
}

// iconv's units for one character on its own, or nothing when it refuses the bytes.
std::optional<std::u16string> iconvCharacter(std::string_view bytes) {
  static const iconv_t cd = iconv_open("UTF-16LE", "CP949");
  char16_t units[4];
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* out = reinterpret_cast<char*>(units);
  std::size_t outLeft = sizeof units;
  const bool taken = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (!taken || inLeft != 0) return std::nullopt;
  return std::u16string(units, (sizeof units - outLeft) / sizeof(char16_t));
}

TEST(CodePage, IsTheKoreanWindowsTable) {
  // The names differ between libraries: this table puts these syllables at these bytes.
  EXPECT_EQ(PaneCodePage(), "CP949");
  EXPECT_TRUE(codepage::TablesHold()) << "CP949 goes through the code-page kernels";
  EXPECT_EQ(CodePageToUtf16("\xC7\xD1"), u"\uD55C");  // 한
  EXPECT_EQ(CodePageToUtf16("\xB0\xA1"), u"\uAC00");  // 가
  EXPECT_EQ(Utf16ToCodePage(u"\uD55C\uAC00"), "\xC7\xD1\xB0\xA1");
  // An extended syllable of the Windows table whose trail byte is an ASCII letter.
  EXPECT_EQ(CodePageToUtf16("\x81\x41"), u"\uAC02");
  EXPECT_EQ(Utf16ToCodePage(u"\uAC02"), "\x81\x41");
}

struct Case {
  const char* name;
  std::string bytes;
  std::u16string units;
};

// What the panes show for bytes that are no CP949 text, and that they read back the same bytes.
TEST(CodePage, BytesThatAreNoTextSurviveTheRoundTrip) {
  const Case cases[] = {
      {"empty", "", u""},
      {"ascii", "abc\r\n", u"abc\r\n"},
      {"lone lead byte at the end", "a\xB0", u"a\uF7B0"},
      {"undefined byte",
       "\x80"
       "a",
       u"\uF780a"},
      {"0xFF", "\xFF\xFF", u"\uF7FF\uF7FF"},
      {"lead byte before a space", "\xB0 x", u"\uF7B0 x"},
      {"valid between invalid", "\xFF\xB0\xA1\xFF", u"\uF7FF\uAC00\uF7FF"},
      // After a byte that is no character the next byte starts afresh, as in Python's cp949
      // codec with errors="replace": 81 5A is U+AC34 wherever it stands.
      {"a lead whose trail starts a character", "\xFE\x81\x5A", u"\uF7FE\uAC34"},
      {"0x80 before a character with a letter trail", "\x80\x81\x5A", u"\uF780\uAC34"},
      {"0xFF before a character with a high trail", "\xFF\xB0\xA1", u"\uF7FF\uAC00"},
      {"a lead and a letter that is no trail of it", "\xC6\x53\x81\x5A", u"\uF7C6S\uAC34"},
      {"two stray leads", "\xFE\xFE\x81\x5A", u"\uF7FE\uF7FE\uAC34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodePageToUtf16(c.bytes), c.units);
    EXPECT_EQ(Utf16ToCodePage(c.units), c.bytes);
  }
}

TEST(CodePage, CharactersTheCodePageLacksBecomeQuestionMarks) {
  const Case cases[] = {
      {"latin with accent missing", "?", u"\u0101"},
      {"emoji is one character", "a?b", u"a\U0001F600b"},
      {"lone high surrogate", "?x", u"\xD800x"},
      {"lone low surrogate", "?", u"\xDC00"},
      {"private use outside the byte units", "?", u"\uF700"},
      // iconv drops the tag characters U+E0000-U+E007F without a word.
      {"a tag character", "a?b", u"a\U000E0009b"},
      {"the first and the last tag character", "??", u"\U000E0000\U000E007F"},
      {"a tag character among Korean", "\xB0\xA1?\xB0\xA1", u"\uAC00\U000E0041\uAC00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToCodePage(c.units), c.bytes);
    EXPECT_EQ(codepage::ExactUtf16ToCodePage(c.units), c.bytes);
  }
}

// A tag character written in UTF-8's loose forms (its surrogate halves, each as a three-byte
// sequence) is well-formed and so one "?", never an empty result.
TEST(CodePage, TagCharactersFromUtf8AreQuestionMarks) {
  EXPECT_EQ(Utf8ToCodePage("\xAD\xAD\x80\xAD\xB0\x89"), "?");  // U+E0009
  EXPECT_EQ(Utf8ToCodePage("\xED\xAD\x80\xED\xB1\xBF"), "?");  // U+E007F
  for (char32_t tag = 0xE0000; tag <= 0xE007F; ++tag) {
    const char32_t offset = tag - 0x10000;
    const std::u16string pair{static_cast<char16_t>(0xD800 + (offset >> 10)),
                              static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
    SCOPED_TRACE(static_cast<unsigned>(tag));
    ASSERT_EQ(Utf8ToCodePage("x" + PlainUtf8(pair) + "y"), "x?y");
  }
}

TEST(CodePage, AgreesWithIconvOnEveryDoubleByteCharacter) {
  std::string text;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x41; trail <= 0xFE; ++trail) {
      const std::string character{static_cast<char>(lead), static_cast<char>(trail)};
      if (iconvCharacter(character)) text += character;
    }
  }
  ASSERT_GT(text.size(), 2u * 17000);
  const std::u16string units = CodePageToUtf16(text);
  EXPECT_EQ(units, iconvToUtf16(text));
  EXPECT_EQ(Utf16ToCodePage(units), text);
}

// A byte that is no character (a byte of 0x80 and above that iconv refuses together with the
// byte after it) becomes its private-use unit, and the conversion goes on at the next byte as at
// the start of a text: every such byte before every character of each kind, the character's
// units taken from iconv for the character alone. Each text runs through both conversions to
// units, the one-pass one and the exact steps, back to the bytes, and into UTF-8 and back.
TEST(CodePage, AByteThatIsNoCharacterCostsOnlyItself) {
  struct Character {
    std::string bytes;
    std::u16string units;  // iconv's, for the character alone
  };
  struct Kind {
    const char* name;
    std::vector<Character> characters;
  };
  Kind kinds[] = {
      {"one byte", {}}, {"two bytes, trail below 0x80", {}}, {"two bytes, high trail", {}}};
  for (int b = 0; b < 0x80; ++b) {
    const std::string character(1, static_cast<char>(b));
    kinds[0].characters.push_back({character, *iconvCharacter(character)});
  }
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x41; trail <= 0xFE; ++trail) {
      const std::string character{static_cast<char>(lead), static_cast<char>(trail)};
      if (const auto units = iconvCharacter(character)) {
        kinds[trail < 0x80 ? 1 : 2].characters.push_back({character, *units});
      }
    }
  }
  ASSERT_GT(kinds[1].characters.size(), 3000u);
  ASSERT_GT(kinds[2].characters.size(), 10000u);
  // Whether iconv takes the byte of 0x80 and above alone, or with the byte after it.
  std::vector<bool> startsCharacter(0x80 * 0x101);
  for (int stray = 0x80; stray <= 0xFF; ++stray) {
    startsCharacter[(stray - 0x80) * 0x101 + 0x100] =
        iconvCharacter(std::string(1, static_cast<char>(stray))).has_value();
    for (int next = 0; next <= 0xFF; ++next) {
      const std::string pair{static_cast<char>(stray), static_cast<char>(next)};
      startsCharacter[(stray - 0x80) * 0x101 + next] = iconvCharacter(pair).has_value();
    }
  }
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::size_t strays = 0;
    for (int stray = 0x80; stray <= 0xFF; ++stray) {
      SCOPED_TRACE(stray);
      if (startsCharacter[(stray - 0x80) * 0x101 + 0x100]) continue;
      std::string text;
      std::u16string units;
      for (const Character& character : kind.characters) {
        const auto first = static_cast<unsigned char>(character.bytes[0]);
        if (startsCharacter[(stray - 0x80) * 0x101 + first]) continue;
        text += static_cast<char>(stray) + character.bytes;
        units += static_cast<char16_t>(0xF700 + stray);
        units += character.units;
        ++strays;
      }
      ASSERT_EQ(CodePageToUtf16(text), units);
      ASSERT_EQ(codepage::ExactCodePageToUtf16(text), units);
      ASSERT_EQ(Utf16ToCodePage(units), text);
      ASSERT_EQ(CodePageToUtf8(text), PlainUtf8(units));
      ASSERT_EQ(Utf8ToCodePage(PlainUtf8(units)), text);
    }
    EXPECT_GT(strays, 1000u);
  }
}

TEST(CodePage, RandomBytesReadBackUnchanged) {
  for (int round = 0; round < 200; ++round) {
    const std::string bytes = RandomBytes(static_cast<std::size_t>(round * 7), 949 + round);
    SCOPED_TRACE(round);
    EXPECT_EQ(Utf16ToCodePage(CodePageToUtf16(bytes)), bytes);
  }
}

}  // namespace
}  // namespace zelvora
