// The chunk layout under random edits, offscreen: after every edit each line's width, the widest
// line and the left edge of every chunk are what the font's own advances add up to, and the
// chunks cover each line without a gap, are no longer than a chunk (and the character that ends
// it) and never cut a character of the code page, as when measured afresh. The reference reads
// the bytes through the code-page layer, a character a unit.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <random>

#include "app/textview/ChunkLayout.h"
#include "app/textview/PaneCharacters.h"
#include "app/textview/TextBuffer.h"
#include "app/textview/TextContent.h"
#include "codecs/CodePage.h"

using zelvora::ChunkLayout;
using zelvora::TextBuffer;
using zelvora::TextOfBytes;

namespace {

// The width of bytes by the font's own measure of each of their characters (a control character
// as a space, as the pane draws them), a byte that is no character as wide as its mark.
double referenceWidth(const ChunkLayout& layout, std::string_view bytes) {
  const QFontMetricsF metrics(layout.font());
  double w = 0;
  for (const QChar c : TextOfBytes(bytes)) {
    if (c.unicode() >= zelvora::kFirstByteUnit && c.unicode() <= zelvora::kLastByteUnit)
      w += layout.markWidth();
    else
      w += metrics.horizontalAdvance(c.unicode() < 0x20 ? QChar(u' ') : c);
  }
  return w;
}

// A cut that reads as the whole does: the bytes before it and after it are characters apart.
bool cutsNoCharacter(std::string_view line, qsizetype at) {
  return TextOfBytes(line.substr(0, std::size_t(at))) + TextOfBytes(line.substr(std::size_t(at))) ==
         TextOfBytes(line);
}

void expectGeometryOfTheText(const TextBuffer& buffer, const ChunkLayout& layout, int step) {
  SCOPED_TRACE(step);
  const std::string_view text = buffer.text();
  double widest = 0;
  for (qsizetype line = 0; line < buffer.lineCount(); ++line) {
    const qsizetype begin = buffer.lineBegin(line), end = buffer.lineEnd(line);
    const std::string_view bytes = text.substr(std::size_t(begin), std::size_t(end - begin));
    const double width = referenceWidth(layout, bytes);
    widest = std::max(widest, width);
    ASSERT_NEAR(layout.lineWidth(line), width, 1e-6) << "line " << line;
    qsizetype at = begin;
    for (const ChunkLayout::Chunk& chunk : layout.chunksIn(line, -1, 1e18)) {
      ASSERT_EQ(chunk.begin, at) << "line " << line;
      ASSERT_LE(chunk.end - chunk.begin, ChunkLayout::kChunk + 1) << "line " << line;
      ASSERT_TRUE(cutsNoCharacter(bytes, chunk.begin - begin)) << "line " << line;
      ASSERT_NEAR(chunk.x, referenceWidth(layout, bytes.substr(0, chunk.begin - begin)), 1e-6);
      at = chunk.end;
    }
    ASSERT_EQ(at, end) << "line " << line;
  }
  ASSERT_NEAR(layout.maxWidth(), widest, 1e-6);
}

std::string randomPiece(std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 11);
  switch (kind(rng)) {
    case 0: {
      // A run that makes a long line, of characters of different widths, some of two bytes.
      static const char* const kMix[] = {"i", "W", "m", ".", " ", "l", "j", "\xC7\xD1"};
      std::string run;
      for (int n = std::uniform_int_distribution<int>(100, 700)(rng); n > 0; --n)
        run += kMix[std::uniform_int_distribution<int>(0, 7)(rng)];
      return run;
    }
    case 1:
      return "\r\n";
    case 2:
      return "\xC7\xD1\xB1\xDB \xC5\xD8\xBD\xBA\xC6\xAE";  // "한글 텍스트"
    case 3:
      return "a\tb\x01";
    case 4:
      return "x\r\ny\r\nz";
    case 5:
      // A lead byte alone, and the byte that makes a character with one before it: edits join
      // and part characters.
      return "\xB0";
    case 6:
      return "\xA1";
    case 7:
      return "\x80\xFF";
    default:
      return "il.m";
  }
}

// Where characters begin in the buffer's text (a CR LF one), and its end.
std::vector<qsizetype> boundaries(const TextBuffer& buffer) {
  std::vector<qsizetype> at{0};
  while (at.back() < buffer.size()) at.push_back(zelvora::NextCharacter(buffer.text(), at.back()));
  return at;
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
    const std::vector<qsizetype> starts = boundaries(buffer);
    const std::size_t from = std::uniform_int_distribution<std::size_t>(0, starts.size() - 1)(rng);
    std::size_t to = from;
    if (buffer.size() > 3000)
      to = std::min(starts.size() - 1,
                    from + std::uniform_int_distribution<std::size_t>(0, 900)(rng));
    const std::string inserted = step % 5 == 4 ? std::string() : randomPiece(rng);
    if (to == from && inserted.empty()) continue;
    buffer.edit(starts[from], starts[to] - starts[from], inserted, false, {}, follow);
    expectGeometryOfTheText(buffer, layout, step);
    if (step % 50 == 49) {
      ASSERT_TRUE(buffer.undo(follow));
      expectGeometryOfTheText(buffer, layout, step);
    }
  }
}

TEST(ChunkLayout, AnotherFontMeasuresTheTextAgain) {
  TextBuffer buffer;
  zelvora::TextContent content = zelvora::ContentFromBytes(std::string(1000, 'm') + "\r\nshort");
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
  std::string shortLines;
  for (int i = 0; i < 40; ++i) shortLines += "short\r\n\xC7\xD1\xB1\xDB\r\n";
  const std::string texts[] = {std::string(900, 'W') + "\r\nil", shortLines, std::string(2000, 'i'),
                               std::string(600, '\xC7')};
  int step = 0;
  for (const std::string& text : texts) {
    zelvora::TextContent content = zelvora::ContentFromBytes(std::string_view(text));
    buffer.write(content, {},
                 layout.keep(layout.measure(content.text, content.lineStarts, content.ascii)),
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
