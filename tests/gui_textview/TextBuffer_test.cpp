// The pane's text buffer on its own (Qt Core only): the line index an edit keeps up to date
// against one built afresh, undo and redo against a plain model of the text, edits that are taken
// back when what follows the text fails, the one-pass building of a pane's bytes against plain
// loops, and the code page's characters against the code-page layer's own reading.

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/textview/PaneCharacters.h"
#include "app/textview/Slices.h"
#include "app/textview/TextBuffer.h"
#include "app/textview/TextContent.h"
#include "codecs/CodePage.h"

using zelvora::CharactersIn;
using zelvora::ContentFromBytes;
using zelvora::ContentFromUtf16;
using zelvora::SlicesFor;
using zelvora::TextBuffer;
using zelvora::TextContent;

namespace {

// The line starts of bytes with CR LF breaks, by the plain definition.
std::vector<qsizetype> plainLineStarts(const std::string& text) {
  std::vector<qsizetype> starts{0};
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') starts.push_back(qsizetype(i) + 2);
  return starts;
}

// Written bytes the plain way: up to the first zero byte, CR LF, a lone CR and a lone LF each
// CR LF.
struct Plain {
  std::string text;
  bool crLf = true;
  bool ascii = true;
};
Plain plainFromBytes(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  Plain p;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    p.ascii = p.ascii && static_cast<unsigned char>(b) < 0x80;
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
        ++i;
      else
        p.crLf = false;
      p.text += "\r\n";
    } else {
      p.text += b;
    }
  }
  return p;
}

void setText(TextBuffer& buffer, std::string_view text) {
  TextContent content = ContentFromBytes(text);
  buffer.swapContent(content);
}

void expectIndexMatchesText(const TextBuffer& buffer, const char* where) {
  SCOPED_TRACE(where);
  ASSERT_EQ(buffer.lineStarts(), plainLineStarts(buffer.text()));
}

// Undo all the way back gives every earlier text in turn, and redo all the way gives them again;
// `texts` are the texts from the first on, the buffer's now last.
void expectUndoAndRedoWalk(TextBuffer& buffer, const std::vector<std::string>& texts) {
  for (auto it = texts.rbegin() + 1; it != texts.rend(); ++it) {
    ASSERT_TRUE(buffer.undo(nullptr));
    ASSERT_EQ(buffer.text(), *it);
    expectIndexMatchesText(buffer, "after undo");
  }
  EXPECT_FALSE(buffer.undo(nullptr));
  for (auto it = texts.begin() + 1; it != texts.end(); ++it) {
    ASSERT_TRUE(buffer.redo(nullptr));
    ASSERT_EQ(buffer.text(), *it);
    expectIndexMatchesText(buffer, "after redo");
  }
}

std::string randomInsert(std::mt19937& rng) {
  static const char* const kPieces[] = {"a",    "b",    "\r\n", "x", "y",       "z",
                                        "\r\n", "\r\n", " ",    "q", "\xC7\xD1"};
  std::uniform_int_distribution<int> length(0, 6), piece(0, 10);
  std::string s;
  for (int n = length(rng); n > 0; --n) s += kPieces[piece(rng)];
  return s;
}

// A random stretch of the text that begins and ends where characters do (never inside a CR LF
// pair or a character of two bytes), at most `most` bytes long.
std::pair<qsizetype, qsizetype> randomStretch(const TextBuffer& buffer, std::mt19937& rng,
                                              qsizetype most) {
  std::vector<qsizetype> starts{0};
  for (qsizetype at = 0; at < buffer.size(); at = zelvora::NextCharacter(buffer.text(), at))
    starts.push_back(zelvora::NextCharacter(buffer.text(), at));
  const std::size_t from = std::uniform_int_distribution<std::size_t>(0, starts.size() - 1)(rng);
  std::size_t to = from + std::uniform_int_distribution<std::size_t>(0, 8)(rng);
  to = std::min(to, starts.size() - 1);
  while (to > from && starts[to] - starts[from] > most) --to;
  return {starts[from], starts[to] - starts[from]};
}

TEST(TextBuffer, RandomEditsKeepTheIndexOfAFullRebuild) {
  std::mt19937 rng(20240611);
  TextBuffer buffer;
  setText(buffer, "first line\r\nsecond\r\n\r\nfourth");
  std::string model = buffer.text();
  for (int step = 0; step < 3000; ++step) {
    const auto [position, length] = randomStretch(buffer, rng, 9);
    const std::string inserted = randomInsert(rng);
    buffer.replace(position, length, inserted);
    model.replace(std::size_t(position), std::size_t(length), inserted);
    ASSERT_EQ(buffer.text(), model) << "step " << step;
    expectIndexMatchesText(buffer, "after replace");
  }
}

// Each random edit goes through edit() as typing or not; undo all the way back gives every
// earlier text in turn, and redo all the way gives them again.
TEST(TextBuffer, UndoAndRedoWalkBackAndForthThroughTheEdits) {
  std::mt19937 rng(7);
  TextBuffer buffer;
  setText(buffer, "abc\r\ndef");
  std::vector<std::string> texts{buffer.text()};
  for (int step = 0; step < 400; ++step) {
    const auto [position, length] = randomStretch(buffer, rng, 4);
    std::string inserted = randomInsert(rng);
    if (length == 0 && inserted.empty()) inserted = "k";
    // Not typing, so every edit is an entry of its own.
    buffer.edit(position, length, inserted, false, {position, position}, nullptr);
    texts.push_back(buffer.text());
  }
  expectUndoAndRedoWalk(buffer, texts);
  EXPECT_FALSE(buffer.redo(nullptr));
}

TEST(TextBuffer, TypedRunIsOneUndoStepAndALineBreakEndsIt) {
  TextBuffer buffer;
  setText(buffer, "x");
  qsizetype caret = 1;
  for (const std::string typed : {"a", "b", "\xC7\xD1", "\r\n", "d"}) {
    buffer.edit(caret, 0, typed, true, {caret, caret}, nullptr);
    caret += qsizetype(typed.size());
  }
  EXPECT_EQ(buffer.text(), "xab\xC7\xD1\r\nd");
  for (const std::string expected : {"xab\xC7\xD1\r\n", "xab\xC7\xD1", "x"}) {
    ASSERT_TRUE(buffer.undo(nullptr));
    EXPECT_EQ(buffer.text(), expected);
  }
  EXPECT_FALSE(buffer.canUndo());
}

// What follows the text (the layout) fails: the edit is taken back, the history and the index
// are as before, and the buffer goes on working.
TEST(TextBuffer, AFailingFollowTakesTheChangeBack) {
  const auto failing = [](const TextBuffer::Change&) { throw std::bad_alloc(); };
  struct Case {
    const char* name;
    qsizetype position, length;
    std::string inserted;
  };
  // Positions in "0ab\r\ncd\r\nef\r\ngh\r\nij".
  const Case cases[] = {
      {"insert within a line", 2, 0, "XY"},
      {"insert line breaks", 6, 0, "1\r\n2\r\n3"},
      {"remove across lines", 1, 12, ""},
      {"replace across lines with more lines", 3, 8, "\r\n\r\n\r\n\r\n"},
      {"append at the end", 19, 0, "end\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer buffer;
    setText(buffer, "ab\r\ncd\r\nef\r\ngh\r\nij");
    buffer.edit(0, 0, "0", false, {0, 0}, nullptr);  // something to undo
    const std::string before = buffer.text();
    const std::vector<qsizetype> startsBefore = buffer.lineStarts();
    EXPECT_THROW(buffer.edit(c.position, c.length, c.inserted, false, {0, 0}, failing),
                 std::bad_alloc);
    EXPECT_EQ(buffer.text(), before);
    EXPECT_EQ(buffer.lineStarts(), startsBefore);
    EXPECT_FALSE(buffer.canRedo());
    // The history is the one from before: undo takes back the earlier edit, and redo too fails
    // cleanly and leaves the text.
    EXPECT_THROW(buffer.undo(failing), std::bad_alloc);
    EXPECT_EQ(buffer.text(), before);
    ASSERT_TRUE(buffer.undo(nullptr));
    EXPECT_EQ(buffer.text(), "ab\r\ncd\r\nef\r\ngh\r\nij");
    EXPECT_THROW(buffer.redo(failing), std::bad_alloc);
    EXPECT_EQ(buffer.text(), "ab\r\ncd\r\nef\r\ngh\r\nij");
    ASSERT_TRUE(buffer.redo(nullptr));
    EXPECT_EQ(buffer.text(), before);
    buffer.edit(c.position, c.length, c.inserted, false, {0, 0}, nullptr);
    expectIndexMatchesText(buffer, "the same edit, once nothing fails");
  }
}

constexpr std::size_t kPlentyOfMemory = std::size_t(1) << 40;

// Random edits, some of them over the whole text, and writes of whole texts, then undo all the
// way back and redo all the way: every earlier text in turn, with its index.
TEST(TextBuffer, UndoAndRedoWalkThroughEditsAndWrites) {
  std::mt19937 rng(11);
  TextBuffer buffer;
  buffer.setFreeMemory([] { return kPlentyOfMemory; });
  setText(buffer, "start\r\ntext");
  std::vector<std::string> texts{buffer.text()};
  for (int step = 0; step < 300; ++step) {
    const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    const std::string inserted = randomInsert(rng) + "w";
    if (kind == 0) {
      TextContent content = ContentFromBytes(inserted + inserted + inserted);
      ASSERT_TRUE(buffer.write(content, {0, 0}, nullptr, nullptr));
    } else if (kind == 1) {
      buffer.edit(0, buffer.size(), inserted, false, {0, buffer.size()}, nullptr);
    } else {
      const auto [position, length] = randomStretch(buffer, rng, 4);
      buffer.edit(position, length, inserted, kind == 2, {position, position}, nullptr);
    }
    texts.push_back(buffer.text());
  }
  expectUndoAndRedoWalk(buffer, texts);
}

// A write, and an edit of the whole text, hand strings between the buffer and the history: the
// storage that comes back is the one that left, not a copy of it. (Each text is longer than a
// string holds within itself.)
TEST(TextBuffer, WholeTextsMoveBetweenTheBufferAndTheHistory) {
  TextBuffer buffer;
  buffer.setFreeMemory([] { return kPlentyOfMemory; });
  TextContent first = ContentFromBytes("the first\r\ntext of the pane");
  const char* const firstData = first.text.data();
  buffer.swapContent(first);
  TextContent written = ContentFromBytes("written over it whole");
  const char* const writtenData = written.text.data();
  ASSERT_TRUE(buffer.write(written, {2, 4}, nullptr, nullptr));
  EXPECT_EQ(buffer.text().data(), writtenData);
  EXPECT_TRUE(written.text.empty());
  std::string pasted = "pasted\r\nover all of the text";
  const char* const pastedData = pasted.data();
  buffer.edit(0, buffer.size(), std::move(pasted), false, {0, 7}, nullptr);
  EXPECT_EQ(buffer.text().data(), pastedData);

  struct Step {
    const char* name;
    bool undo;
    const char* data;
    TextBuffer::Selection selection;
  };
  const Step steps[] = {
      {"undo the paste", true, writtenData, {0, 7}},
      {"undo the write", true, firstData, {2, 4}},
      {"redo the write", false, writtenData, {0, 0}},
      {"redo the paste", false, pastedData, {28, 28}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const auto selection = s.undo ? buffer.undo(nullptr) : buffer.redo(nullptr);
    ASSERT_TRUE(selection);
    EXPECT_EQ(buffer.text().data(), s.data);
    EXPECT_EQ(selection->anchor, s.selection.anchor);
    EXPECT_EQ(selection->caret, s.selection.caret);
    expectIndexMatchesText(buffer, s.name);
  }
}

// The history keeps the text a write replaced while it takes less than a quarter of the free
// memory, dropping its oldest entries to make room; a text too large for that is freed, and the
// history with it. Each write replaces a text of 1000 bytes and 8 of line starts.
TEST(TextBuffer, WritesKeepTheirOldTextsWithinAQuarterOfTheFreeMemory) {
  constexpr std::size_t kEntry = 1008;
  struct Case {
    const char* name;
    std::size_t freeMemory;
    int undoSteps;  // after three writes
    bool lost;
  };
  const Case cases[] = {
      {"all three fit", 4 * 3 * kEntry, 3, false},
      {"two fit: the oldest goes", 4 * 2 * kEntry + 3, 2, false},
      {"one fits", 4 * kEntry, 1, false},
      {"none fits", 4 * kEntry - 4, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer buffer;
    buffer.setFreeMemory([&] { return c.freeMemory; });
    TextContent content = ContentFromBytes(std::string(1000, '0'));
    buffer.swapContent(content);
    for (char digit : {'1', '2', '3'}) {
      TextContent next = ContentFromBytes(std::string(1000, digit));
      const bool kept = buffer.write(next, {}, nullptr, nullptr);
      EXPECT_EQ(kept, !c.lost);
      // What was not kept comes back to be freed.
      EXPECT_EQ(next.text, kept ? std::string() : std::string(1000, char(digit - 1)));
    }
    EXPECT_EQ(buffer.historyLost(), c.lost);
    int steps = 0;
    while (buffer.undo(nullptr)) ++steps;
    EXPECT_EQ(steps, c.undoSteps);
    EXPECT_EQ(buffer.text(), std::string(1000, char('3' - steps)));
  }
}

// The history's budget: a quarter of the free memory, and never more than 1 GiB, however much is
// free.
TEST(TextBuffer, TheHistoryHoldsAQuarterOfTheFreeMemoryUpTo1GiB) {
  constexpr std::size_t kGiB = std::size_t(1) << 30;
  struct Case {
    const char* name;
    std::size_t freeMemory;
    std::size_t budget;
  };
  const Case cases[] = {
      {"none free", 0, 0},
      {"2 GiB free", 2 * kGiB, kGiB / 2},
      {"4 GiB free, at the ceiling", 4 * kGiB, kGiB},
      {"64 GiB free", 64 * kGiB, kGiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zelvora::HistoryBudget(c.freeMemory), c.budget);
  }
}

// A write whose follower fails changes nothing: the text, the history and the content handed in.
TEST(TextBuffer, AWriteWhoseFollowFailsChangesNothing) {
  const auto failing = [](const TextBuffer::Change&) { throw std::bad_alloc(); };
  TextBuffer buffer;
  buffer.setFreeMemory([] { return kPlentyOfMemory; });
  setText(buffer, "old\r\ntext");
  buffer.edit(0, 0, "0", false, {0, 0}, nullptr);
  TextContent content = ContentFromBytes("new\r\ntext\r\n");
  EXPECT_THROW(buffer.write(content, {}, nullptr, failing), std::bad_alloc);
  EXPECT_EQ(buffer.text(), "0old\r\ntext");
  expectIndexMatchesText(buffer, "after the failed write");
  EXPECT_EQ(content.text, "new\r\ntext\r\n");
  EXPECT_EQ(content.lineStarts, plainLineStarts(content.text));
  ASSERT_TRUE(buffer.undo(nullptr));
  EXPECT_EQ(buffer.text(), "old\r\ntext");
  EXPECT_FALSE(buffer.canUndo());
}

// Where the values come from: the plain loop above.
TEST(TextContent, WrittenBytesHaveEveryLineBreakMadeCrLf) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"no break", "plain"},
      {"CR LF", "a\r\nb"},
      {"lone CR and lone LF", "a\rb\nc"},
      {"CR CR LF LF", "\r\r\n\n"},
      {"CR at the end", "a\r"},
      {"LF CR is two breaks", "a\n\rb"},
      {"only CR LF", "\r\n\r\n"},
      {"control bytes stay", "t\tab\x01\x0b\x0cz"},
      {"cut at the first zero byte", std::string("ab\r\nc\0d\n", 8)},
      {"a zero byte first", std::string("\0abc", 4)},
      {"bytes of the code page", "\xC7\xD1\r\n\xB1\xDB\n\x80\xFF"},
      {"a break at a block's edge", std::string(15, 'x') + "\r\n" + std::string(20, 'y') + "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Plain plain = plainFromBytes(c.bytes);
    std::string owned = c.bytes;
    for (const TextContent& content :
         {ContentFromBytes(std::string_view(c.bytes)), ContentFromBytes(std::move(owned))}) {
      EXPECT_EQ(content.text, plain.text);
      EXPECT_EQ(content.lineStarts, plainLineStarts(plain.text));
      EXPECT_EQ(content.breaksWereCrLf, plain.crLf);
      EXPECT_EQ(content.ascii, plain.ascii);
    }
  }
}

// A text of the toolkit's enters in the code page: what it lacks becomes "?", a unit that stands
// for a byte becomes that byte, every break CR LF; a zero unit stays (only a write ends at one).
// The bytes of "한" and "가" in the code page are C7 D1 and B0 A1.
TEST(TextContent, AToolkitTextEntersAsTheCodePageBytes) {
  struct Case {
    const char* name;
    QString text;
    std::string bytes;
  };
  const Case cases[] = {
      {"ASCII with breaks of every kind", u"a\nb\r\nc\rd"_qs, "a\r\nb\r\nc\r\nd"},
      {"Korean", u"한가\n"_qs, "\xC7\xD1\xB0\xA1\r\n"},
      {"lacked characters", u"\U0001F600 \u00e9"_qs, "? ?"},
      {"units that stand for bytes", u"\uF780\uF7FFx"_qs, "\x80\xFFx"},
      {"a zero unit", QString::fromUtf16(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextContent content = ContentFromUtf16(c.text);
    EXPECT_EQ(content.text, c.bytes);
    EXPECT_EQ(content.lineStarts, plainLineStarts(c.bytes));
  }
}

// Bytes large enough to be cut into slices, with a CR LF pair across each cut and a lone CR in
// each later slice, against the plain loop; bytes whose breaks are CR LF already become the
// text as they are, the string itself.
TEST(TextContent, SlicedPassesAgreeWithThePlainLoop) {
  const std::size_t size = std::size_t(40) << 20;
  const int slices = SlicesFor(qsizetype(size));
  if (slices < 2) GTEST_SKIP() << "one core: no pass runs in slices here";
  std::string bytes(size, 'x');
  std::mt19937 rng(5);
  for (std::size_t i = 77; i + 1 < size; i += 60 + rng() % 40) {
    bytes[i] = '\r';
    bytes[i + 1] = '\n';
  }
  for (int s = 1; s < slices; ++s) {
    const std::size_t cut = size / std::size_t(slices) * std::size_t(s);
    bytes[cut - 1] = '\r';
    bytes[cut] = '\n';
  }
  std::string crLfOnly = bytes;
  const char* const crLfData = crLfOnly.data();
  const TextContent adopted = ContentFromBytes(std::move(crLfOnly));
  EXPECT_EQ(adopted.text.data(), crLfData);
  EXPECT_TRUE(adopted.lineStarts == plainLineStarts(adopted.text));
  EXPECT_TRUE(adopted.breaksWereCrLf);

  for (int s = 1; s < slices; ++s) bytes[size / std::size_t(slices) * std::size_t(s) + 50] = '\r';
  bytes[size - 10] = '\xB0';
  const Plain plain = plainFromBytes(bytes);
  for (const bool usedUp : {false, true}) {
    SCOPED_TRACE(usedUp ? "bytes used up" : "bytes viewed");
    std::string source = bytes;
    const TextContent content =
        usedUp ? ContentFromBytes(std::move(source)) : ContentFromBytes(std::string_view(source));
    EXPECT_TRUE(content.text == plain.text);
    EXPECT_TRUE(content.lineStarts == plainLineStarts(plain.text));
    EXPECT_FALSE(content.breaksWereCrLf);
    EXPECT_FALSE(content.ascii);
  }
}

// The characters of the code page as the pane reads its bytes, against the code-page layer's
// own reading: each character (a line break's CR LF one) is one unit of its text, and reading a
// character at a time from the start ends where the bytes do. Random bytes, most of them past
// ASCII, hold lead bytes of every kind, with and without a partner.
TEST(PaneCharacters, ReadLikeTheCodePageLayer) {
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    const int length = std::uniform_int_distribution<int>(0, 300)(rng);
    for (int i = 0; i < length; ++i) {
      const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
      bytes += kind == 0   ? '\n'
               : kind == 1 ? 'A'
                           : char(std::uniform_int_distribution<int>(0x20, 0xFF)(rng));
    }
    const std::string text = plainFromBytes(bytes).text;
    const QString units = zelvora::TextOfBytes(text);
    ASSERT_EQ(CharactersIn(text), units.size());
    qsizetype at = 0, count = 0;
    while (at < qsizetype(text.size())) {
      ASSERT_EQ(zelvora::BytesOfCharacters(text, count), at);
      at = zelvora::NextCharacter(text, at);
      ++count;
    }
    EXPECT_EQ(at, qsizetype(text.size()));
    EXPECT_EQ(count, units.size());
  }
}

TEST(PaneCharacters, KnownCharactersOfTheCodePage) {
  struct Case {
    const char* name;
    std::string bytes;
    qsizetype characters;
  };
  const Case cases[] = {
      {"한 and 가", "\xC7\xD1\xB0\xA1", 2},
      {"a line break is one", "a\r\nb", 3},
      {"a lead byte before ASCII that is no trail", "\xC7 ", 2},
      {"a lone lead at the end", "a\xC7", 2},
      {"bytes that start no character", "\x80\xFF", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CharactersIn(c.bytes), c.characters);
  }
}

}  // namespace

// A text in UTF-8 enters as the code-page layer reads it whole, its breaks made CR LF: the same
// bytes and line starts for small texts and for one large enough to be cut into slices (sequences
// of every length and CR LF pairs astride every cut, invalid bytes, lone breaks).
TEST(TextContent, Utf8EntersAsTheCodePageLayerReadsIt) {
  struct Case {
    const char* name;
    std::string utf8;
  };
  std::string large, largeAscii;
  std::mt19937 rng(17);
  static const char* const kPieces[] = {"ascii ", "\r\n", "한글", "\xF0\x9F\x98\x80", "\xC3\xA9",
                                        "\r",     "\n",   "\xFF", "\xED\xA0\x80"};
  while (large.size() < (std::size_t(40) << 20)) large += kPieces[rng() % 9];
  while (largeAscii.size() < (std::size_t(40) << 20)) largeAscii += kPieces[rng() % 3];
  const Case cases[] = {
      {"empty", ""},
      {"ASCII with breaks of every kind", "a\nb\r\nc\rd"},
      {"Korean and what the code page lacks", "한가 \xF0\x9F\x98\x80 \xC3\xA9\r\n"},
      {"invalid UTF-8", "\xFF\xC3 \xE0\x80"},
      {"large", large},
      {"large, ASCII alone", largeAscii},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> whole = zelvora::Utf8TextToCodePage(c.utf8);
    ASSERT_TRUE(whole);
    const Plain expected = plainFromBytes(*whole);
    const TextContent content = zelvora::ContentFromUtf8(c.utf8);
    EXPECT_TRUE(content.text == expected.text);
    EXPECT_TRUE(content.lineStarts == plainLineStarts(expected.text));
    EXPECT_EQ(content.breaksWereCrLf, expected.crLf);
  }
}

// A command's result with a zero byte stays whole for the caller, and the content holds the
// bytes before the zero; one without becomes the content's text as it is. The zero is found
// wherever it stands, in any slice of a large result.
TEST(TextContent, AResultWithAZeroByteStaysWhole) {
  const std::size_t large = std::size_t(40) << 20;
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t zero;
  };
  std::string late(large, 'r');
  late[large - 70] = '\0';
  std::string early(large, 'r');
  early[5] = '\0';
  const Case cases[] = {
      {"none", "a result\r\nof two lines", std::string::npos},
      {"first", std::string("\0abc", 4), 0},
      {"early in a large result", early, 5},
      {"in the last slice of a large result", late, large - 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.bytes;
    const char* const data = bytes.data();
    std::size_t zero = 0;
    const TextContent content = zelvora::ContentFromResult(bytes, zero);
    EXPECT_EQ(zero, c.zero);
    if (c.zero == std::string::npos) {
      EXPECT_TRUE(bytes.empty());
      EXPECT_EQ(content.text.data(), data);
      EXPECT_TRUE(content.text == c.bytes);
    } else {
      EXPECT_TRUE(bytes == c.bytes);
      EXPECT_TRUE(content.text == c.bytes.substr(0, c.zero));
    }
  }
}
