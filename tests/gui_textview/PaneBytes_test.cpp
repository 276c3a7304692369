// The pane layer on large texts, offscreen: every way of writing a pane (bytes viewed, bytes
// used up) and of reading it (a string, a block) gives the bytes a plain loop gives, where the
// passes cut the text into slices and stretches too; the write that uses up its bytes gives
// their memory back as it goes; and the input filter keeps a text the code page holds as it is.

#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <string>
#include <vector>

#include "app/PaneBytes.h"
#include "app/textview/Slices.h"
#include "app/textview/TextPane.h"
#include "codecs/CodePage.h"
#include "tests/support/QtText.h"
#include "tests/support/Sanitizers.h"

namespace {

using namespace zelvora;

constexpr std::size_t kMiB = std::size_t(1) << 20;

// `size` bytes of lines of `line`, each ended by CR LF, with a CR LF pair astride every MiB from
// each slice's start (where the passes cut a slice into stretches) and a lone CR and LF after it.
std::string linesOf(const std::string& line, std::size_t size) {
  std::string text;
  text.reserve(size + line.size());
  while (text.size() < size) text += line + "\r\n";
  text.resize(size);
  const int slices = SlicesFor(qsizetype(size));
  for (int s = 0; s < slices; ++s) {
    for (std::size_t at = size / std::size_t(slices) * std::size_t(s) + kMiB; at + 40 < size;
         at += kMiB) {
      text[at - 1] = '\r';
      text[at] = '\n';
      text[at + 20] = '\r';
      text[at + 30] = '\n';
    }
  }
  return text;
}

TEST(PaneText, EveryWayOfWritingAndReadingGivesThePlainBytes) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"ASCII lines", linesOf("The quick brown fox jumps over the lazy dog", 40 * kMiB)},
      {"Korean lines in the code page", linesOf("\xC7\xD1\xB1\xDB \xB0\xA1\xB3\xAA", 40 * kMiB)},
      {"one ASCII line", std::string(40 * kMiB, 'q')},
      {"a zero byte late", std::string(20 * kMiB, 'z') + std::string(1, '\0') + "cut"},
      {"bytes that are no character, and lone lead bytes",
       linesOf("\x80\xFF \xC7 \xB0\r\xC7\xD1\xFE", 40 * kMiB)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = AsPaneShowsIt(c.bytes);
    for (const bool usedUp : {false, true}) {
      SCOPED_TRACE(usedUp ? "bytes used up" : "bytes viewed");
      TextPane pane;
      if (usedUp) {
        std::string bytes = c.bytes;
        WritePaneReleasing(pane, std::move(bytes));
      } else {
        WritePane(pane, c.bytes);
      }
      EXPECT_TRUE(ReadPane(pane) == expected);
      EXPECT_TRUE(pane.bytes() == expected);
    }
  }
}

// A result whose line breaks are CR LF already becomes the pane's text as it is, without a copy;
// the pane's text is read where it lies.
TEST(PaneText, AWrittenResultIsTakenAsItIs) {
  std::string bytes = linesOf("\xC7\xD1\xB1\xDB result", 8 * kMiB);
  for (char& b : bytes) b = b == '\r' || b == '\n' ? 'x' : b;
  for (std::size_t at = 100; at + 2 < bytes.size(); at += 1000) bytes.replace(at, 2, "\r\n");
  const std::string expected = bytes;
  const char* const data = bytes.data();
  TextPane pane;
  WritePaneReleasing(pane, std::move(bytes));
  EXPECT_EQ(pane.bytes().data(), data);
  EXPECT_TRUE(ReadPane(pane) == expected);
}

// A character the code page lacks, a surrogate pair, astride each cut between the slices of the
// conversion: each pair reads as one "?".
TEST(PaneText, ASurrogatePairAcrossASliceCutReadsAsOneCharacter) {
  const qsizetype units = 40 << 20;
  const int slices = SlicesFor(units);
  if (slices < 2) GTEST_SKIP() << "one core: no pass runs in slices here";
  QString text(units, u'x');
  std::string expected(std::size_t(units), 'x');
  // From the end, so that each removed unit leaves the earlier cuts where they are.
  for (int s = slices - 1; s >= 1; --s) {
    const qsizetype cut = units / slices * s;
    text[cut - 1] = QChar(char16_t(0xD83D));
    text[cut] = QChar(char16_t(0xDE00));
    expected.replace(std::size_t(cut - 1), 2, "?");
  }
  text[0] = u'\n';
  expected.replace(0, 1, "\r\n");
  TextPane pane;
  pane.setText(text);
  EXPECT_TRUE(ReadPane(pane) == expected);
}

double residentMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string name = field;
  while (std::getline(status, line))
    if (line.rfind(name, 0) == 0) return std::stod(line.substr(name.size())) / 1024.0;
  return -1;
}

// A write that uses up its bytes holds them and the text they become not both at once: the peak
// resident size rises by much less than the text's own size (64 MiB of ASCII, 128 MiB of text).
TEST(PaneText, AWriteThatUsesUpItsBytesGivesTheirMemoryBack) {
#if defined(ZELVORA_ASAN)
  GTEST_SKIP() << "the sanitizer's own memory swamps the resident size";
#endif
  std::ofstream clear("/proc/self/clear_refs");
  if (!clear || residentMiB("VmHWM:") < 0) GTEST_SKIP() << "no resident-size counters here";
  std::string bytes = linesOf(std::string(100, 'a'), 64 * kMiB);
  TextPane pane;
  const double before = residentMiB("VmRSS:");
  clear << "5" << std::flush;
  WritePaneReleasing(pane, std::move(bytes));
  const double rise = residentMiB("VmHWM:") - before;
  EXPECT_GT(pane.length(), qsizetype(63 * kMiB));
  EXPECT_LT(rise, 128.0 * 3 / 4) << "MiB above the resident size before the write";
}

// A text enters the pane as a whole conversion there and back gives it: a text the code page
// holds unchanged, one with a character it lacks anywhere (in the first slice, astride the cut
// between two, in the last) with "?" just there, a unit that stands for a byte as the byte.
TEST(PaneText, ATextEntersAsTheCodePageHoldsIt) {
  const QString korean = u"한글 텍스트\n"_qs.repeated((48 << 20) / 7);
  const auto wholeConversion = [](const QString& text) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.constData()),
                                    std::size_t(text.size()));
    return QString::fromStdU16String(CodePageToUtf16(Utf16ToCodePage(units)));
  };
  const int slices = SlicesFor(korean.size());
  struct Case {
    const char* name;
    qsizetype at;
    QString inserted;
  };
  const Case cases[] = {
      {"held whole", 0, QString()},
      {"lacked in the first slice", 10, u"\U0001F600"_qs},
      {"lacked astride a cut", korean.size() / slices - 1, u"\U0001F600"_qs},
      {"lacked in the last slice", korean.size() - 3, u"\u00e9"_qs},
      {"a byte's unit", 65535, u"\uF7B0A"_qs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString text = korean;
    text.insert(c.at, c.inserted);
    TextPane pane;
    pane.setText(text);
    EXPECT_TRUE(pane.text() == wholeConversion(text));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
