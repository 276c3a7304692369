// The chunk layout under random edits, offscreen: after every edit each line's width, the widest
// line and the left edge of every chunk are what the font's own advances add up to, and the
// chunks cover each line without a gap, are no longer than a chunk and never cut a surrogate
// pair, as when measured afresh.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <random>

#include "app/textview/ChunkLayout.h"
#include "app/textview/TextBuffer.h"
#include "app/textview/TextContent.h"

using zelvora::ChunkLayout;
using zelvora::TextBuffer;

namespace {

// The width of [begin, end) by the font's own measure of each character (a surrogate pair as
// one, a control character as a space, as the pane draws them).
double referenceWidth(const QFont& font, const QString& text, qsizetype begin, qsizetype end) {
  const QFontMetricsF metrics(font);
  double w = 0;
  for (qsizetype i = begin; i < end; ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < end && text[i + 1].isLowSurrogate()) {
      w += metrics.horizontalAdvance(text.mid(i, 2));
      ++i;
    } else {
      w += metrics.horizontalAdvance(c.unicode() < 0x20 ? QChar(u' ') : c);
    }
  }
  return w;
}

void expectGeometryOfTheText(const TextBuffer& buffer, const ChunkLayout& layout, int step) {
  SCOPED_TRACE(step);
  const QString& text = buffer.text();
  double widest = 0;
  for (qsizetype line = 0; line < buffer.lineCount(); ++line) {
    const qsizetype begin = buffer.lineBegin(line), end = buffer.lineEnd(line);
    const double width = referenceWidth(layout.font(), text, begin, end);
    widest = std::max(widest, width);
    ASSERT_NEAR(layout.lineWidth(line), width, 1e-6) << "line " << line;
    qsizetype at = begin;
    for (const ChunkLayout::Chunk& chunk : layout.chunksIn(line, -1, 1e18)) {
      ASSERT_EQ(chunk.begin, at) << "line " << line;
      ASSERT_LE(chunk.end - chunk.begin, ChunkLayout::kChunk + 1) << "line " << line;
      ASSERT_FALSE(chunk.begin > 0 && chunk.begin < text.size() &&
                   text[chunk.begin].isLowSurrogate() && text[chunk.begin - 1].isHighSurrogate());
      ASSERT_NEAR(chunk.x, referenceWidth(layout.font(), text, begin, chunk.begin), 1e-6);
      at = chunk.end;
    }
    ASSERT_EQ(at, end) << "line " << line;
  }
  ASSERT_NEAR(layout.maxWidth(), widest, 1e-6);
}

QString randomPiece(std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 9);
  switch (kind(rng)) {
    case 0: {
      // A run that makes a long line, of characters of different widths.
      static const char16_t kMix[] = u"iWm. lj";
      QString run;
      for (int n = std::uniform_int_distribution<int>(100, 700)(rng); n > 0; --n)
        run += QChar(kMix[std::uniform_int_distribution<int>(0, 6)(rng)]);
      return run;
    }
    case 1:
      return u"\n"_qs;
    case 2:
      return u"\U0001F600\U0001F600"_qs;
    case 3:
      return u"한글 텍스트"_qs;
    case 4:
      return u"a\tb\x01"_qs;
    case 5:
      return u"x\ny\nz"_qs;
    default:
      return u"il.m"_qs;
  }
}

TEST(ChunkLayout, RandomEditsKeepTheWidthsOfAFreshMeasure) {
  TextBuffer buffer;
  ChunkLayout layout(buffer);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  layout.setFont(font);
  std::mt19937 rng(99);
  const auto follow = [&](const TextBuffer::Change& change) { layout.follow(change); };
  for (int step = 0; step < 400; ++step) {
    const qsizetype size = buffer.size();
    qsizetype position = std::uniform_int_distribution<qsizetype>(0, size)(rng);
    // Edits land on character boundaries, as the pane's own do.
    if (position > 0 && position < size && buffer.text()[position].isLowSurrogate()) --position;
    qsizetype length =
        size > 3000 ? std::uniform_int_distribution<qsizetype>(0, size - position)(rng) % 900 : 0;
    if (position + length < size && buffer.text()[position + length].isLowSurrogate()) ++length;
    const QString inserted = step % 5 == 4 ? QString() : randomPiece(rng);
    if (length == 0 && inserted.isEmpty()) continue;
    buffer.edit(position, length, inserted, false, {}, follow);
    expectGeometryOfTheText(buffer, layout, step);
    if (step % 50 == 49) {
      ASSERT_TRUE(buffer.undo(follow));
      expectGeometryOfTheText(buffer, layout, step);
    }
  }
}

TEST(ChunkLayout, AnotherFontMeasuresTheTextAgain) {
  TextBuffer buffer;
  zelvora::TextContent content = zelvora::ContentFromUtf16(QString(1000, u'm') + u"\nshort"_qs);
  buffer.swapContent(content);
  ChunkLayout layout(buffer);
  for (int pixels : {10, 20}) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    layout.setFont(font);
    expectGeometryOfTheText(buffer, layout, pixels);
  }
}

// Writes of whole texts, their undo and redo, with the font changed in between: the geometry
// the history kept comes back with its text, and is measured again under another font.
TEST(ChunkLayout, WritesAndTheirUndoKeepTheWidthsOfAFreshMeasure) {
  TextBuffer buffer;
  buffer.setFreeMemory([] { return std::size_t(1) << 40; });
  ChunkLayout layout(buffer);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  layout.setFont(font);
  const auto follow = [&](const TextBuffer::Change& change) { layout.follow(change); };
  const QString texts[] = {QString(900, u'W') + u"\nil"_qs, u"short\n한글\n"_qs.repeated(40),
                           QString(2000, u'i')};
  int step = 0;
  for (const QString& text : texts) {
    zelvora::TextContent content = zelvora::ContentFromUtf16(text);
    buffer.write(content, {}, layout.keep(layout.measure(content.text, content.lineStarts)),
                 follow);
    expectGeometryOfTheText(buffer, layout, ++step);
  }
  for (int pixels : {13, 13, 20}) {
    font.setPixelSize(pixels);
    layout.setFont(font);
    ASSERT_TRUE(buffer.undo(follow));
    expectGeometryOfTheText(buffer, layout, ++step);
  }
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(buffer.redo(follow));
    expectGeometryOfTheText(buffer, layout, ++step);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
