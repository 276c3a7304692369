// The code-page kernels, each forced in turn, against the exact steps over glibc iconv (iconv on
// each run, one character at a time where it refuses) and against iconv's own reading of UTF-8:
// every pair of bytes and every unit, Korean text, Korean among ASCII, bytes that are no text,
// and every cut of such texts across the kernels' blocks of 64 bytes.

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codecs/CodePage.h"
#include "codecs/CodePageExact.h"
#include "codecs/CodePageKernels.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Progress.h"
#include "tests/support/Bytes.h"
#include "tests/support/EachKernel.h"
#include "tests/support/IconvReading.h"
#include "tests/support/PlainUtf8.h"

namespace zelvora {
namespace {

class CodePageKernels : public EachKernel<kernels::Family::codePage> {
 protected:
  void SetUp() override {
    if (!codepage::TablesHold()) GTEST_SKIP() << "the pane code page keeps to iconv";
    EachKernel::SetUp();
  }
};

// Both ways through the routines of CodePage.h, against the exact steps.
void expectAsTheExactSteps(const std::string& text) {
  const std::u16string units = codepage::ExactCodePageToUtf16(text);
  ASSERT_EQ(CodePageToUtf16(text), units) << ::testing::PrintToString(text);
  ASSERT_EQ(CodePageToUtf8(text), PlainUtf8(units)) << ::testing::PrintToString(text);
  ASSERT_EQ(Utf16ToCodePage(units), text) << ::testing::PrintToString(text);
}

// Every byte of 0x80 and above with every byte after it: each pair with an ASCII letter after it,
// and all pairs of a lead one after another, so that the text's steps fall every way across the
// blocks; then the lead alone at the end.
TEST_P(CodePageKernels, EveryPairOfBytesAsTheExactSteps) {
  std::string spaced;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    std::string packed;
    for (int next = 0; next <= 0xFF; ++next) {
      spaced += {static_cast<char>(lead), static_cast<char>(next), 'x'};
      packed += {static_cast<char>(lead), static_cast<char>(next)};
    }
    SCOPED_TRACE(lead);
    expectAsTheExactSteps(packed);
    expectAsTheExactSteps(packed + static_cast<char>(lead));
  }
  expectAsTheExactSteps(spaced);
}

// Every unit on its own among ASCII, and all of them one after another; surrogates in pairs, in
// reverse order and alone.
TEST_P(CodePageKernels, EveryUnitAsTheExactSteps) {
  std::u16string spaced, packed;
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    spaced += {static_cast<char16_t>(u), u'.'};
    packed += static_cast<char16_t>(u);
  }
  EXPECT_EQ(Utf16ToCodePage(spaced), codepage::ExactUtf16ToCodePage(spaced));
  EXPECT_EQ(Utf16ToCodePage(packed), codepage::ExactUtf16ToCodePage(packed));
  const std::u16string surrogates[] = {u"\xD800\xDC00", u"\xDBFF\xDFFF", u"\xDC00\xD800",
                                       u"\xD800",       u"\xDFFF",       u"\xD83D\xDE00\xD83D"};
  for (const std::u16string& s : surrogates) {
    for (std::size_t at : {0, 31, 32, 63, 64, 95}) {
      std::u16string units(100, u'\uAC00');
      units.replace(at, s.size(), s);
      ASSERT_EQ(Utf16ToCodePage(units), codepage::ExactUtf16ToCodePage(units)) << at;
    }
  }
}

// Korean text: the characters iconv takes as pairs, the common syllables most often, with ASCII
// between them now and then or often, and with bytes that are no character among them.
std::string koreanText(std::mt19937& random, std::size_t size, unsigned asciiEvery,
                       unsigned strayEvery) {
  static const std::vector<std::string> characters = [] {
    std::vector<std::string> all;
    iconv_t cd = iconv_open("UTF-16LE", "CP949");
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x41; trail <= 0xFE; ++trail) {
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char out[8];
        char* inPtr = in;
        char* outPtr = out;
        std::size_t inLeft = 2, outLeft = sizeof out;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) {
          all.emplace_back(in, 2);
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
      }
    }
    iconv_close(cd);
    return all;
  }();
  std::string text;
  while (text.size() < size) {
    const unsigned pick = random();
    if (asciiEvery != 0 && pick % asciiEvery == 0) {
      text += static_cast<char>(pick / asciiEvery % 3 == 0 ? '\n' : 0x20 + random() % 95);
    } else if (strayEvery != 0 && pick % strayEvery == 1) {
      text += static_cast<char>(0x80 + random() % 0x80);
    } else if (pick % 4 != 0) {  // a syllable of KS X 1001 (lead 0xB0-0xC8, trail 0xA1-0xFE)
      const unsigned k = random() % 2350;
      text += {static_cast<char>(0xB0 + k / 94), static_cast<char>(0xA1 + k % 94)};
    } else {
      text += characters[random() % characters.size()];
    }
  }
  return text;
}

TEST_P(CodePageKernels, KoreanMixedAndBrokenTextAsTheExactSteps) {
  struct Case {
    const char* name;
    unsigned asciiEvery, strayEvery;
  };
  const Case cases[] = {
      {"Korean", 0, 0},          {"Korean words", 5, 0},
      {"Korean in ASCII", 2, 0}, {"Korean with strays", 7, 40},
      {"mostly strays", 0, 2},
  };
  std::mt19937 random(949);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t size : {1, 63, 64, 65, 130, 5000, 70000}) {
      expectAsTheExactSteps(koreanText(random, size, c.asciiEvery, c.strayEvery));
    }
  }
  for (const std::size_t size : {1, 64, 65, 1000, 70000}) {
    expectAsTheExactSteps(RandomBytes(size, size));
  }
}

// Every length up to 200 from every start up to 64 of a text that has everything, so that a
// text ends and begins at every place of a block and the end meets every kind of step.
TEST_P(CodePageKernels, EveryCutAsTheExactSteps) {
  std::mt19937 random(64);
  const std::string text = koreanText(random, 300, 6, 9);
  for (std::size_t start = 0; start < 64; ++start) {
    for (std::size_t n = 0; n <= 200; ++n) expectAsTheExactSteps(text.substr(start, n));
  }
}

void expectAsIconvReadsIt(std::string_view bytes) {
  ASSERT_EQ(Utf8TextToCodePage(bytes), codepage::ExactUtf16ToCodePage(IconvReadingOfUtf8(bytes)))
      << ::testing::PrintToString(bytes);
}

// Every lead byte with every second byte, then two continuation bytes or an ASCII letter and
// one, or the end; characters of every length among Korean; and Korean text in UTF-8 with its
// bytes changed, dropped or cut at every place of a block.
TEST_P(CodePageKernels, Utf8TextAsIconvReadsIt) {
  std::string everySecond;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    std::string lead2;
    for (int second = 0; second <= 0xFF; ++second) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(second)};
      everySecond += pair + "\x80\xBF" + pair + "x\x80" + pair;
      lead2 += pair;
    }
    expectAsIconvReadsIt(lead2);
    expectAsIconvReadsIt(lead2 + static_cast<char>(lead));
  }
  expectAsIconvReadsIt(everySecond);
  std::mt19937 random(8);
  const std::u16string kinds[] = {u"a",      u"\u00B7",     u"\u07FF", u"\uAC00",
                                  u"\uD55C", u"\uFFFD",     u"\uF780", u"\uF7FF",
                                  u"\uFEFF", u"\U0001F600", u"\r\n"};
  std::string utf8;
  while (utf8.size() < 400) {
    const std::u16string& kind = kinds[random() % std::size(kinds)];
    utf8 += random() % 2 == 0 ? PlainUtf8(u"\uD55C\uAC00") : PlainUtf8(kind);
  }
  // A character beyond the basic plane in its proper four bytes, not as two halves.
  for (std::size_t at; (at = utf8.find("\xED\xA0\xBD\xED\xB8\x80")) != std::string::npos;) {
    utf8.replace(at, 6, "\xF0\x9F\x98\x80");
  }
  for (std::size_t start = 0; start < 64; ++start) {
    for (std::size_t n = 0; n <= 200; ++n)
      expectAsIconvReadsIt(std::string_view(utf8).substr(start, n));
  }
  for (int round = 0; round < 50; ++round) {
    std::string broken = utf8;
    for (char& c : broken) {
      if (random() % 20 == 0) c = static_cast<char>(random());
    }
    broken.erase(random() % broken.size(), random() % 3);
    expectAsIconvReadsIt(broken);
  }
  expectAsIconvReadsIt(RandomBytes(70000, 3));
}

// A text of 20 MiB goes to the cores in parts: the same as the exact steps (Korean text, which
// iconv takes whole), and as the text converted a piece below that size after another where
// the pieces may be cut (bytes that are no character, surrogates, text that is no UTF-8).
TEST_P(CodePageKernels, LongTextsInPartsAsInOnePiece) {
  std::mt19937 random(40);
  const std::string korean = koreanText(random, 20 << 20, 5, 0);
  const std::u16string units = codepage::ExactCodePageToUtf16(korean);
  ASSERT_EQ(CodePageToUtf16(korean), units);
  ASSERT_EQ(Utf16ToCodePage(units), korean);
  const std::string utf8 = CodePageToUtf8(korean);
  ASSERT_EQ(utf8, PlainUtf8(units));
  ASSERT_EQ(Utf8TextToCodePage(utf8), korean);

  std::string broken = koreanText(random, 20 << 20, 9, 3);
  std::u16string someUnits(17 << 20, u'\0');
  for (char16_t& u : someUnits)
    u = static_cast<char16_t>(random() % 3 == 0 ? 0xD800 + random() % 0x800 : random());
  // Pieces of 10 MiB, each ended after an ASCII byte (a byte) or before a unit that is no
  // surrogate, go one piece at a time.
  const auto inPieces = [](auto text, auto endsPiece, auto convert) {
    decltype(convert(text)) joined;
    for (std::size_t from = 0; from < text.size();) {
      std::size_t end = std::min(text.size(), from + (10 << 20));
      while (end < text.size() && !endsPiece(text, end)) ++end;
      joined += convert(text.substr(from, end - from));
      from = end;
    }
    return joined;
  };
  const auto afterAscii = [](std::string_view t, std::size_t at) { return t[at - 1] >= 0; };
  const auto beforeAscii = [](std::string_view t, std::size_t at) { return t[at] >= 0; };
  const auto beforeNoSurrogate = [](std::u16string_view t, std::size_t at) {
    return t[at] < 0xD800 || t[at] > 0xDFFF;
  };
  EXPECT_EQ(CodePageToUtf16(broken),
            inPieces(std::string_view(broken), afterAscii,
                     [](std::string_view t) { return CodePageToUtf16(t); }));
  EXPECT_EQ(CodePageToUtf8(broken), inPieces(std::string_view(broken), afterAscii,
                                             [](std::string_view t) { return CodePageToUtf8(t); }));
  EXPECT_EQ(*Utf8TextToCodePage(broken),
            inPieces(std::string_view(broken), beforeAscii,
                     [](std::string_view t) { return *Utf8TextToCodePage(t); }));
  EXPECT_EQ(Utf16ToCodePage(someUnits),
            inPieces(std::u16string_view(someUnits), beforeNoSurrogate,
                     [](std::u16string_view t) { return Utf16ToCodePage(t); }));
}

// In parts, the calling thread's listener is told how much of the whole is through, rising to
// the whole; a Cancel it throws ends the conversion, and no report follows it.
TEST_P(CodePageKernels, LongTextsInPartsReportAndCancel) {
  std::mt19937 random(41);
  const std::string text = koreanText(random, 20 << 20, 5, 0);
  struct Listener final : ProgressListener {
    std::size_t cancelAt = 0;
    std::vector<std::size_t> reports;
    void progressed(std::size_t done, std::size_t total) override {
      EXPECT_LE(done, total);
      reports.push_back(done);
      if (reports.size() == cancelAt) throw Cancelled();
    }
  };
  Listener watching;
  {
    const ScopedProgressListener listening(watching);
    CodePageToUtf16(text);
  }
  ASSERT_GE(watching.reports.size(), 2u);
  EXPECT_TRUE(std::is_sorted(watching.reports.begin(), watching.reports.end()));
  EXPECT_EQ(watching.reports.back(), text.size());
  Listener cancelling;
  cancelling.cancelAt = 1;
  const ScopedProgressListener listening(cancelling);
  EXPECT_THROW(CodePageToUtf8(text), Cancelled);
  EXPECT_EQ(cancelling.reports.size(), 1u);
}

ZELVORA_EACH_KERNEL(CodePageKernels);

}  // namespace
}  // namespace zelvora
