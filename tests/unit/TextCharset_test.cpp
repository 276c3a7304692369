// Text in a character set of the user's and the panes' CP949 bytes: saving a pane exactly (what
// each set writes, where it refuses), opening (line breaks found, the set a file's bytes are in),
// and the progress that lets a long conversion be cancelled.

#include <gtest/gtest.h>

#include <locale.h>

#include <cstdlib>
#include <string>

#include "codecs/CodePage.h"
#include "codecs/Progress.h"
#include "codecs/TextCharset.h"
#include "tests/support/PlainIconv.h"

namespace zelvora {
namespace {

TextCharset charset(const char* name) {
  std::optional<TextCharset> set = TextCharset::Open(name);
  if (!set) ADD_FAILURE() << "no character set " << name;
  return *set;
}

// Each set's bytes for 한 (U+D55C, CP949 C7 D1) and 가 (U+AC00, CP949 B0 A1) are those of the
// Unicode charts and KS X 1001 (EUC-KR is its table in the same bytes as CP949's first part);
// glibc's UTF-16 writes a byte-order mark and little-endian units.
TEST(TextCharset, SavingWritesEachSetsBytesAndTheChosenLineBreaks) {
  struct Case {
    const char* name;
    const char* set;
    std::string pane;
    LineBreaks breaks;
    std::string expected;
  };
  const Case cases[] = {
      {"UTF-8, CR LF", "UTF-8", "\xC7\xD1\r\n\xB0\xA1", LineBreaks::crLf,
       "\xED\x95\x9C\r\n\xEA\xB0\x80"},
      {"UTF-8, LF", "UTF-8", "\xC7\xD1\r\n\xB0\xA1\r\n", LineBreaks::lf,
       "\xED\x95\x9C\n\xEA\xB0\x80\n"},
      {"UTF-16 with its mark", "UTF-16", "a\xC7\xD1", LineBreaks::crLf,
       std::string("\xFF\xFE"
                   "a\0\x5C\xD5",
                   6)},
      {"ASCII alone in UTF-16", "UTF-16", "a\nb", LineBreaks::crLf,
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0b\0",
                   10)},
      {"EUC-KR", "EUC-KR", "\xC7\xD1\r\n", LineBreaks::lf, "\xC7\xD1\n"},
      {"the pane code page writes the bytes as they are", "CP949", "\x80\xFF\xC7\xD1\r\nx\r\n",
       LineBreaks::crLf, "\x80\xFF\xC7\xD1\r\nx\r\n"},
      {"the pane code page with LF", "cp949", "\x80\r\n\xC7\xD1\r\n", LineBreaks::lf,
       "\x80\n\xC7\xD1\n"},
      {"lone breaks become the chosen ones", "UTF-8", "a\rb\nc\r\n", LineBreaks::crLf,
       "a\r\nb\r\nc\r\n"},
      {"lone breaks in the pane code page", "CP949", "a\rb\nc", LineBreaks::crLf, "a\r\nb\r\nc"},
      {"zero bytes are written", "UTF-8", std::string("a\0b", 3), LineBreaks::crLf,
       std::string("a\0b", 3)},
      {"empty", "UTF-16", "", LineBreaks::crLf, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextInCharset saved = charset(c.set).fromPaneExactly(c.pane, c.breaks);
    EXPECT_FALSE(saved.unwritable.has_value());
    EXPECT_EQ(saved.bytes, c.expected);
  }
}

// A character the set has no form for, and a byte that is no character at all, are refused where
// they stand, with nothing written; never replaced.
TEST(TextCharset, SavingRefusesWhatTheSetCannotWrite) {
  struct Case {
    const char* name;
    const char* set;
    std::string pane;
    UnwritableCharacter expected;
  };
  const Case cases[] = {
      // 똠 (U+B620) is one of the syllables CP949 adds to KS X 1001: 8C 63.
      {"a syllable EUC-KR lacks", "EUC-KR", "\xC7\xD1\r\nab\x8C\x63", {2, 3, 0xB620, false}},
      {"Hangul in Latin-1", "ISO-8859-1", "abc\xB0\xA1", {1, 4, 0xAC00, false}},
      {"a byte that is no character", "UTF-8", "ab\r\n\xC7\xD1\x80z", {2, 2, 0x80, true}},
      {"the first of two faults", "EUC-KR", "\xFF\x8C\x63", {1, 1, 0xFF, true}},
      {"a lacking character before a byte", "EUC-KR", "\x8C\x63\xFF", {1, 1, 0xB620, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const LineBreaks breaks : {LineBreaks::crLf, LineBreaks::lf}) {
      const TextInCharset saved = charset(c.set).fromPaneExactly(c.pane, breaks);
      ASSERT_TRUE(saved.unwritable.has_value());
      EXPECT_EQ(saved.bytes, "");
      EXPECT_EQ(saved.unwritable->line, c.expected.line);
      EXPECT_EQ(saved.unwritable->column, c.expected.column);
      EXPECT_EQ(saved.unwritable->character, c.expected.character);
      EXPECT_EQ(saved.unwritable->byte, c.expected.byte);
    }
  }
}

// Every character of the pane code page comes back from UTF-8 and UTF-16 as the bytes it was,
// and each set's bytes for it are iconv's own.
TEST(TextCharset, EveryCharacterOfTheCodePageSurvivesASaveAndAnOpen) {
  std::string pane;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x41; trail <= 0xFE; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string units = CodePageToUtf16(pair);
      if (units.size() == 1 && (units[0] < kFirstByteUnit || units[0] > kLastByteUnit)) {
        pane += pair;
      }
    }
    pane += "\r\n";
  }
  ASSERT_GT(pane.size(), 2 * 17000u);  // CP949 holds 17,048 double-byte characters
  for (const char* set : {"UTF-8", "UTF-16"}) {
    SCOPED_TRACE(set);
    const TextInCharset saved = charset(set).fromPaneExactly(pane, LineBreaks::crLf);
    ASSERT_FALSE(saved.unwritable.has_value());
    EXPECT_EQ(saved.bytes, PlainIconv(set, "CP949", pane));
    EXPECT_EQ(charset(set).toPane(saved.bytes), pane);
  }
}

// Opening: a byte that is no character of the set, and a character CP949 lacks, become "?", as a
// paste makes them; the line breaks are told as the file has them.
TEST(TextCharset, OpeningIsAPasteAndTellsTheLineBreaks) {
  struct Case {
    const char* name;
    const char* set;
    std::string text;
    std::string pane;
    LineBreaks found;
  };
  const Case cases[] = {
      {"UTF-8 with LF", "UTF-8", "\xED\x95\x9C\nb\n", "\xC7\xD1\r\nb\r\n", LineBreaks::lf},
      {"UTF-8 with CR LF", "UTF-8", "a\r\nb", "a\r\nb", LineBreaks::crLf},
      {"a lone CR is no LF file", "UTF-8", "a\nb\rc", "a\r\nb\r\nc", LineBreaks::crLf},
      {"no line break", "UTF-8", "ab", "ab", LineBreaks::crLf},
      {"UTF-16 after its mark", "UTF-16", std::string("\xFF\xFE\x5C\xD5\n\0", 6), "\xC7\xD1\r\n",
       LineBreaks::lf},
      {"a bad byte and a lacking character", "UTF-8", "a\xFF\xF0\x9F\x98\x80z", "a??z",
       LineBreaks::crLf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineBreaks found = c.found == LineBreaks::lf ? LineBreaks::crLf : LineBreaks::lf;
    EXPECT_EQ(charset(c.set).toPane(c.text, &found), c.pane);
    EXPECT_EQ(found, c.found);
  }
}

// Opening tells which characters became "?": how many, and the line and column (in the pane's
// characters) of the first, past the text's own "?" and across the pieces of a long text; the
// same through the kernels (UTF-8 by its own name) and through iconv. The places are counted by
// hand; é (U+00E9) and 😀 (U+1F600) are no characters of CP949, 한 is.
TEST(TextCharset, OpeningTellsWhatBecameQuestionMarks) {
  struct Case {
    const char* name;
    std::string text;  // UTF-8
    Replacements expected;
  };
  std::string longText;
  for (int line = 0; line < 300000; ++line) longText += "ab?\n";  // 1.2 MB: past one piece
  const Case cases[] = {
      {"nothing lost", "a?\nb", {0, 0, 0}},
      {"an emoji and an accent", "emoji \xF0\x9F\x98\x80 and \xC3\xA9", {2, 1, 7}},
      {"after Korean, one column each", "\xED\x95\x9C\xED\x95\x9C\xC3\xA9", {1, 1, 3}},
      {"the text's own ? come first", "why?\nok? \xF0\x9F\x98\x80", {1, 2, 5}},
      {"an own ? after the first", "\xC3\xA9?", {1, 1, 1}},
      {"a byte of no character", "a\xFFz", {1, 1, 2}},
      {"every kind of line break ends a line", "a\rb\r\nc\nd?\xC3\xA9", {1, 4, 3}},
      {"every kind of line break, no own ?", "a\rb\r\n\xC3\xA9", {1, 3, 1}},
      {"in a later piece", longText + "x\xC3\xA9", {1, 300001, 2}},
  };
  for (const char* set : {"UTF-8", "ISO-10646/UTF8/"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(set) + ": " + c.name);
      Replacements replaced{9, 9, 9};
      charset(set).toPane(c.text, nullptr, &replaced);
      EXPECT_EQ(replaced.count, c.expected.count);
      EXPECT_EQ(replaced.line, c.expected.line);
      EXPECT_EQ(replaced.column, c.expected.column);
    }
  }
}

// UTF-8 by its own name goes through the code-page kernels; by another of its names iconv
// converts it through UTF-16. Both give the same for text of every kind: Korean with each kind of
// line break, bytes of every value (no UTF-8, no text of the pane code page, zero bytes), and a
// pane text with a byte that is no character of CP949, which only an exact save refuses.
TEST(TextCharset, Utf8ByItsOwnNameAsByIconvsWay) {
  const TextCharset kernels = charset("UTF-8");
  const TextCharset iconv = charset("ISO-10646/UTF8/");
  std::string korean;
  for (int k = 0; k < 4000; ++k) {
    korean += {static_cast<char>(0xB0 + k % 25), static_cast<char>(0xA1 + k % 94)};
    if (k % 7 == 0) korean += k % 3 == 0 ? "\r\n" : k % 3 == 1 ? "\n" : "\r";
    if (k % 11 == 0) korean += "x ";
  }
  std::string everyByte;
  for (int round = 0; round < 64; ++round) {
    for (int b = 255; b >= 0; --b) everyByte += static_cast<char>((b * 7 + round) & 0xFF);
  }
  const std::string texts[] = {"",
                               "\r\n",
                               std::string("ab\r\nc\rd\n\0ef", 11),
                               korean,
                               everyByte,
                               korean + "\xB0" + everyByte,
                               PlainIconv("UTF-8", "CP949", korean)};
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text.substr(0, 24)));
    LineBreaks foundByKernels = LineBreaks::crLf, foundByIconv = LineBreaks::lf;
    EXPECT_EQ(kernels.toPane(text, &foundByKernels), iconv.toPane(text, &foundByIconv));
    EXPECT_EQ(foundByKernels, foundByIconv);
    EXPECT_EQ(kernels.fromPane(text), iconv.fromPane(text));
    EXPECT_EQ(kernels.fromPane(std::string(text)), iconv.fromPane(text));
    for (const LineBreaks breaks : {LineBreaks::crLf, LineBreaks::lf}) {
      const TextInCharset byKernels = kernels.fromPaneExactly(text, breaks);
      const TextInCharset byIconv = iconv.fromPaneExactly(text, breaks);
      EXPECT_EQ(byKernels.bytes, byIconv.bytes);
      ASSERT_EQ(byKernels.unwritable.has_value(), byIconv.unwritable.has_value());
      if (byKernels.unwritable) {
        EXPECT_EQ(byKernels.unwritable->line, byIconv.unwritable->line);
        EXPECT_EQ(byKernels.unwritable->column, byIconv.unwritable->column);
        EXPECT_EQ(byKernels.unwritable->character, byIconv.unwritable->character);
      }
    }
  }
}

// The set a file is opened in when the user does not choose one; well-formed means RFC 3629.
TEST(TextCharset, GuessesTheSetOfAFile) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"empty", "", "CP949"},
      {"ASCII alone", "plain text\r\n", "CP949"},
      {"Korean in UTF-8", "a\xED\x95\x9C", "UTF-8"},
      {"four-byte UTF-8", "\xF0\x9F\x98\x80", "UTF-8"},
      {"UTF-8 with its mark", "\xEF\xBB\xBFx", "UTF-8"},
      {"Korean in CP949", "\xC7\xD1\xB0\xA1", "CP949"},
      {"UTF-8 cut short at the end", "a\xED\x95", "CP949"},
      {"an overlong form", "\xC0\x80", "CP949"},
      {"an overlong three-byte form", "\xE0\x80\x80", "CP949"},
      {"a surrogate", "\xED\xA0\x80", "CP949"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "CP949"},
      {"a lone continuation byte", "a\x80", "CP949"},
      {"UTF-16, little-endian mark", std::string("\xFF\xFE\x61\0", 4), "UTF-16"},
      {"UTF-16, big-endian mark", std::string("\xFE\xFF\0\x61", 4), "UTF-16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GuessCharset(c.bytes), c.expected);
  }
  EXPECT_EQ(LineBreaksOf("a\nb\n"), LineBreaks::lf);
  EXPECT_EQ(LineBreaksOf("a\r\nb\n"), LineBreaks::crLf);
}

// A long conversion reports its progress as it goes, so that the window's Cancel can end it.
TEST(TextCharset, LongConversionsReportTheirProgress) {
  class Counting : public ProgressListener {
   public:
    void progressed(std::size_t done, std::size_t total) override {
      EXPECT_LE(done, total);
      EXPECT_GE(done, last);
      last = done;
      ++reports;
    }
    std::size_t reports = 0, last = 0;
  };
  std::string pane;
  for (int i = 0; i < 1 << 20; ++i) pane += "\xC7\xD1\xB0\xA1 abc\r\n";  // 10 MiB
  const TextCharset utf8 = charset("UTF-8");
  std::string text;
  {
    Counting counting;
    const ScopedProgressListener scope(counting);
    text = utf8.fromPaneExactly(pane, LineBreaks::lf).bytes;
    EXPECT_GE(counting.reports, 8u);
  }
  {
    Counting counting;
    const ScopedProgressListener scope(counting);
    EXPECT_EQ(utf8.toPane(text), pane);
    EXPECT_GE(counting.reports, 8u);
  }
  class Cancelling : public ProgressListener {
    void progressed(std::size_t, std::size_t) override { throw Cancelled(); }
  } cancelling;
  const ScopedProgressListener scope(cancelling);
  EXPECT_THROW(utf8.toPane(text), Cancelled);
  EXPECT_THROW(GuessCharset(text), Cancelled);
}

// The locale's set is read without changing the program's own locale: the window keeps the
// user's, the command line the C locale.
TEST(TextCharset, TheLocalesSetLeavesTheProgramsLocale) {
  const char* before = setlocale(LC_CTYPE, nullptr);
  const std::string kept = before != nullptr ? before : "C";
  ::setenv("LC_ALL", "C", 1);
  if (setlocale(LC_CTYPE, "ko_KR.UTF-8") == nullptr) GTEST_SKIP() << "ko_KR.UTF-8 not installed";
  EXPECT_EQ(LocaleCharset(), "UTF-8");
  EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "ko_KR.UTF-8");
  setlocale(LC_CTYPE, "C");
  ::setenv("LC_ALL", "ko_KR.UTF-8", 1);
  EXPECT_EQ(LocaleCharset(), "UTF-8");
  EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
  ::unsetenv("LC_ALL");
  setlocale(LC_CTYPE, kept.c_str());
}

}  // namespace
}  // namespace zelvora
