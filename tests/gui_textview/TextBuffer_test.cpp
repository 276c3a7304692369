// The pane's text buffer on its own (Qt Core only): the line index an edit keeps up to date
// against one built afresh, undo and redo against a plain model of the text, edits that are taken
// back when what follows the text fails, and the one-pass conversions between bytes and text
// against plain loops.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/textview/Slices.h"
#include "app/textview/TextBuffer.h"
#include "app/textview/TextContent.h"

using zelvora::AsciiWithCrLf;
using zelvora::ContentFromAscii;
using zelvora::ContentFromUtf16;
using zelvora::SlicesFor;
using zelvora::TextBuffer;
using zelvora::TextContent;

namespace {

// The line starts of a text with '\n' breaks, by the plain definition.
std::vector<qsizetype> plainLineStarts(const QString& text) {
  std::vector<qsizetype> starts{0};
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == u'\n') starts.push_back(i + 1);
  return starts;
}

// Bytes to text the plain way: CR LF, a lone CR and a lone LF each one '\n'.
struct Plain {
  QString text;
  bool crLf = true;
};
Plain plainFromBytes(std::string_view bytes) {
  Plain p;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
        ++i;
      else
        p.crLf = false;
      p.text += u'\n';
    } else {
      p.text += QChar(char16_t(static_cast<unsigned char>(b)));
    }
  }
  return p;
}

void setText(TextBuffer& buffer, const QString& text) {
  TextContent content = ContentFromUtf16(text);
  buffer.swapContent(content);
}

void expectIndexMatchesText(const TextBuffer& buffer, const char* where) {
  SCOPED_TRACE(where);
  ASSERT_EQ(buffer.lineStarts(), plainLineStarts(buffer.text()));
}

// Undo all the way back gives every earlier text in turn, and redo all the way gives them again;
// `texts` are the texts from the first on, the buffer's now last.
void expectUndoAndRedoWalk(TextBuffer& buffer, const std::vector<QString>& texts) {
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

QString randomInsert(std::mt19937& rng) {
  static const char16_t kPieces[] = u"ab\nxyz\n\n q";
  std::uniform_int_distribution<int> length(0, 6), piece(0, 10);
  QString s;
  for (int n = length(rng); n > 0; --n) s += QChar(kPieces[piece(rng)]);
  return s;
}

TEST(TextBuffer, RandomEditsKeepTheIndexOfAFullRebuild) {
  std::mt19937 rng(20240611);
  TextBuffer buffer;
  setText(buffer, u"first line\nsecond\n\nfourth"_qs);
  QString model = buffer.text();
  for (int step = 0; step < 3000; ++step) {
    const qsizetype size = buffer.size();
    std::uniform_int_distribution<qsizetype> at(0, size);
    const qsizetype position = at(rng);
    const qsizetype length = std::uniform_int_distribution<qsizetype>(0, size - position)(rng) % 9;
    const QString inserted = randomInsert(rng);
    buffer.replace(position, length, inserted);
    model.replace(position, length, inserted);
    ASSERT_EQ(buffer.text(), model) << "step " << step;
    expectIndexMatchesText(buffer, "after replace");
  }
}

// Each random edit goes through edit() as typing or not; undo all the way back gives every
// earlier text in turn, and redo all the way gives them again.
TEST(TextBuffer, UndoAndRedoWalkBackAndForthThroughTheEdits) {
  std::mt19937 rng(7);
  TextBuffer buffer;
  setText(buffer, u"abc\ndef"_qs);
  std::vector<QString> texts{buffer.text()};
  for (int step = 0; step < 400; ++step) {
    const qsizetype position = std::uniform_int_distribution<qsizetype>(0, buffer.size())(rng);
    const qsizetype length =
        std::uniform_int_distribution<qsizetype>(0, buffer.size() - position)(rng) % 4;
    QString inserted = randomInsert(rng);
    if (length == 0 && inserted.isEmpty()) inserted = u"k"_qs;
    // Not typing, so every edit is an entry of its own.
    buffer.edit(position, length, inserted, false, {position, position}, nullptr);
    texts.push_back(buffer.text());
  }
  expectUndoAndRedoWalk(buffer, texts);
  EXPECT_FALSE(buffer.redo(nullptr));
}

TEST(TextBuffer, TypedRunIsOneUndoStepAndALineBreakEndsIt) {
  TextBuffer buffer;
  setText(buffer, u"x"_qs);
  qsizetype caret = 1;
  for (const QString& typed : {u"a"_qs, u"b"_qs, u"c"_qs, u"\n"_qs, u"d"_qs}) {
    buffer.edit(caret, 0, typed, true, {caret, caret}, nullptr);
    caret += typed.size();
  }
  EXPECT_EQ(buffer.text(), u"xabc\nd"_qs);
  const auto steps = {u"xabc\n"_qs, u"xabc"_qs, u"x"_qs};
  for (const QString& expected : steps) {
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
    QString inserted;
  };
  const Case cases[] = {
      {"insert within a line", 2, 0, u"XY"_qs},
      {"insert line breaks", 5, 0, u"1\n2\n3"_qs},
      {"remove across lines", 1, 9, QString()},
      {"replace across lines with more lines", 3, 6, u"\n\n\n\n"_qs},
      {"append at the end", 14, 0, u"end\n"_qs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer buffer;
    setText(buffer, u"ab\ncd\nef\ngh\nij"_qs);
    buffer.edit(0, 0, u"0"_qs, false, {0, 0}, nullptr);  // something to undo
    const QString before = buffer.text();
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
    EXPECT_EQ(buffer.text(), u"ab\ncd\nef\ngh\nij"_qs);
    EXPECT_THROW(buffer.redo(failing), std::bad_alloc);
    EXPECT_EQ(buffer.text(), u"ab\ncd\nef\ngh\nij"_qs);
    ASSERT_TRUE(buffer.redo(nullptr));
    EXPECT_EQ(buffer.text(), before);
    buffer.edit(c.position, c.length, c.inserted, false, {0, 0}, nullptr);
    expectIndexMatchesText(buffer, "the same edit, once nothing fails");
  }
}

TextContent contentOf(const QString& text) {
  return ContentFromUtf16(QStringView(text));  // a string of its own, not shared with `text`
}

constexpr std::size_t kPlentyOfMemory = std::size_t(1) << 40;

// Random edits, some of them over the whole text, and writes of whole texts, then undo all the
// way back and redo all the way: every earlier text in turn, with its index.
TEST(TextBuffer, UndoAndRedoWalkThroughEditsAndWrites) {
  std::mt19937 rng(11);
  TextBuffer buffer;
  buffer.setFreeMemory([] { return kPlentyOfMemory; });
  setText(buffer, u"start\ntext"_qs);
  std::vector<QString> texts{buffer.text()};
  for (int step = 0; step < 300; ++step) {
    const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    QString inserted = randomInsert(rng) + u"w"_qs;
    if (kind == 0) {
      TextContent content = contentOf(inserted.repeated(3));
      ASSERT_TRUE(buffer.write(content, {0, 0}, nullptr, nullptr));
    } else if (kind == 1) {
      buffer.edit(0, buffer.size(), inserted, false, {0, buffer.size()}, nullptr);
    } else {
      const qsizetype position = std::uniform_int_distribution<qsizetype>(0, buffer.size())(rng);
      const qsizetype length =
          std::uniform_int_distribution<qsizetype>(0, buffer.size() - position)(rng) % 4;
      buffer.edit(position, length, inserted, kind == 2, {position, position}, nullptr);
    }
    texts.push_back(buffer.text());
  }
  expectUndoAndRedoWalk(buffer, texts);
}

// A write, and an edit of the whole text, hand strings between the buffer and the history: the
// storage that comes back is the one that left, not a copy of it.
TEST(TextBuffer, WholeTextsMoveBetweenTheBufferAndTheHistory) {
  TextBuffer buffer;
  buffer.setFreeMemory([] { return kPlentyOfMemory; });
  TextContent first = contentOf(u"first\ntext"_qs);
  const QChar* const firstData = first.text.constData();
  buffer.swapContent(first);
  TextContent written = contentOf(u"written"_qs);
  const QChar* const writtenData = written.text.constData();
  ASSERT_TRUE(buffer.write(written, {2, 4}, nullptr, nullptr));
  EXPECT_EQ(buffer.text().constData(), writtenData);
  EXPECT_TRUE(written.text.isEmpty());
  QString pasted = u"pasted\nover all"_qs;
  const QChar* const pastedData = pasted.constData();
  buffer.edit(0, buffer.size(), std::move(pasted), false, {0, 7}, nullptr);
  EXPECT_EQ(buffer.text().constData(), pastedData);

  struct Step {
    const char* name;
    bool undo;
    const QChar* data;
    TextBuffer::Selection selection;
  };
  const Step steps[] = {
      {"undo the paste", true, writtenData, {0, 7}},
      {"undo the write", true, firstData, {2, 4}},
      {"redo the write", false, writtenData, {0, 0}},
      {"redo the paste", false, pastedData, {15, 15}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const auto selection = s.undo ? buffer.undo(nullptr) : buffer.redo(nullptr);
    ASSERT_TRUE(selection);
    EXPECT_EQ(buffer.text().constData(), s.data);
    EXPECT_EQ(selection->anchor, s.selection.anchor);
    EXPECT_EQ(selection->caret, s.selection.caret);
    expectIndexMatchesText(buffer, s.name);
  }
}

// The history keeps the text a write replaced while it takes less than a quarter of the free
// memory, dropping its oldest entries to make room; a text too large for that is freed, and the
// history with it. Each write replaces a text of 1000 units (2,000 bytes and 8 of line starts).
TEST(TextBuffer, WritesKeepTheirOldTextsWithinAQuarterOfTheFreeMemory) {
  constexpr std::size_t kEntry = 2008;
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
    TextContent content = contentOf(QString(1000, u'0'));
    buffer.swapContent(content);
    for (char16_t digit : {u'1', u'2', u'3'}) {
      TextContent next = contentOf(QString(1000, QChar(digit)));
      const bool kept = buffer.write(next, {}, nullptr, nullptr);
      EXPECT_EQ(kept, !c.lost);
      // What was not kept comes back to be freed.
      EXPECT_EQ(next.text, kept ? QString() : QString(1000, QChar(char16_t(digit - 1))));
    }
    EXPECT_EQ(buffer.historyLost(), c.lost);
    int steps = 0;
    while (buffer.undo(nullptr)) ++steps;
    EXPECT_EQ(steps, c.undoSteps);
    EXPECT_EQ(buffer.text(), QString(1000, QChar(char16_t(u'3' - steps))));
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
  setText(buffer, u"old\ntext"_qs);
  buffer.edit(0, 0, u"0"_qs, false, {0, 0}, nullptr);
  TextContent content = contentOf(u"new\ntext\n"_qs);
  EXPECT_THROW(buffer.write(content, {}, nullptr, failing), std::bad_alloc);
  EXPECT_EQ(buffer.text(), u"0old\ntext"_qs);
  expectIndexMatchesText(buffer, "after the failed write");
  EXPECT_EQ(content.text, u"new\ntext\n"_qs);
  EXPECT_EQ(content.lineStarts, plainLineStarts(content.text));
  ASSERT_TRUE(buffer.undo(nullptr));
  EXPECT_EQ(buffer.text(), u"old\ntext"_qs);
  EXPECT_FALSE(buffer.canUndo());
}

// Where the values come from: the plain loops above.
TEST(TextContent, LineBreaksOfEveryKindBecomeOneEach) {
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
      {"control bytes stay", std::string("t\tab\x01\x0b\x0c\x00z", 10)},
      {"a break at a block's edge", std::string(15, 'x') + "\r\n" + std::string(20, 'y') + "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Plain plain = plainFromBytes(c.bytes);
    const std::optional<TextContent> ascii = ContentFromAscii(c.bytes);
    ASSERT_TRUE(ascii);
    EXPECT_EQ(ascii->text, plain.text);
    EXPECT_EQ(ascii->lineStarts, plainLineStarts(plain.text));
    EXPECT_EQ(ascii->breaksWereCrLf, plain.crLf);
    const QString utf16 = QString::fromLatin1(c.bytes.data(), qsizetype(c.bytes.size()));
    // A string of its own has its breaks changed where it lies.
    QString owned = utf16;
    owned.detach();
    for (const TextContent& content :
         {ContentFromUtf16(utf16), ContentFromUtf16(QStringView(utf16)),
          ContentFromUtf16(std::move(owned))}) {
      EXPECT_EQ(content.text, plain.text);
      EXPECT_EQ(content.lineStarts, plainLineStarts(plain.text));
      EXPECT_EQ(content.breaksWereCrLf, plain.crLf);
    }
  }
}

TEST(TextContent, ABytePastAsciiIsRefusedWhereverItStands) {
  for (std::size_t at : {std::size_t(0), std::size_t(7), std::size_t(16), std::size_t(100)}) {
    std::string bytes(120, 'a');
    bytes[at] = '\xC7';
    EXPECT_FALSE(ContentFromAscii(bytes)) << "at " << at;
  }
  const QString korean = u"ab\n한"_qs;
  EXPECT_FALSE(AsciiWithCrLf(korean, plainLineStarts(korean)));
}

// Texts large enough to be cut into slices, with a CR LF pair across each cut and a lone CR
// at another, against the plain loops; and reading back gives the bytes again.
TEST(TextContent, SlicedPassesAgreeWithThePlainLoops) {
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
    bytes[cut + 50] = '\r';  // a lone CR in each later slice
  }
  const Plain plain = plainFromBytes(bytes);
  const std::optional<TextContent> content = ContentFromAscii(bytes);
  ASSERT_TRUE(content);
  ASSERT_EQ(content->text.size(), plain.text.size());
  EXPECT_TRUE(content->text == plain.text);
  EXPECT_TRUE(content->lineStarts == plainLineStarts(plain.text));
  EXPECT_FALSE(content->breaksWereCrLf);

  // Every break as CR LF reads back as the bytes; one long line across every cut too.
  std::string crLf;
  for (QChar c : plain.text)
    crLf += c == u'\n' ? std::string("\r\n") : std::string(1, char(c.unicode()));
  const std::optional<std::string> back = AsciiWithCrLf(content->text, content->lineStarts);
  ASSERT_TRUE(back);
  EXPECT_TRUE(*back == crLf);
  const QString line(qsizetype(size), u'q');
  const std::optional<std::string> lineBack = AsciiWithCrLf(line, {0});
  ASSERT_TRUE(lineBack);
  EXPECT_EQ(*lineBack, std::string(size, 'q'));

  // A character past ASCII in the last slice only.
  QString late = content->text;
  late[late.size() - 10] = u'한';
  EXPECT_FALSE(AsciiWithCrLf(late, content->lineStarts));
  bytes[size - 10] = '\xB0';
  EXPECT_FALSE(ContentFromAscii(bytes));
}

}  // namespace
