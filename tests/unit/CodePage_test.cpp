// The code-page layer between the panes' CP949 bytes and UTF-16.

#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <string>

#include "codecs/CodePage.h"
#include "tests/support/Bytes.h"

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

TEST(CodePage, IsTheKoreanWindowsTable) {
  // The names differ between libraries: this table puts these syllables at these bytes.
  EXPECT_EQ(PaneCodePage(), "CP949");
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToCodePage(c.units), c.bytes);
  }
}

TEST(CodePage, AgreesWithIconvOnEveryDoubleByteCharacter) {
  std::string text;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x41; trail <= 0xFE; ++trail) {
      const std::string character{static_cast<char>(lead), static_cast<char>(trail)};
      iconv_t cd = iconv_open("UTF-16LE", "CP949");
      char16_t unit[2];
      char* in = const_cast<char*>(character.data());
      std::size_t inLeft = 2;
      char* out = reinterpret_cast<char*>(unit);
      std::size_t outLeft = sizeof unit;
      const bool valid = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
      iconv_close(cd);
      if (valid) text += character;
    }
  }
  ASSERT_GT(text.size(), 2u * 17000);
  const std::u16string units = CodePageToUtf16(text);
  EXPECT_EQ(units, iconvToUtf16(text));
  EXPECT_EQ(Utf16ToCodePage(units), text);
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
