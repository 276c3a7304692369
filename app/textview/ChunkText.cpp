// ChunkLayout: a chunk's text as UTF-16, laid out, and positions within it.

#include "app/textview/ChunkLayout.h"

#include <QFontMetricsF>
#include <QTextLine>
#include <QTextOption>

#include "app/textview/ChunkParts.h"
#include "app/textview/PaneCharacters.h"
#include "codecs/CodePage.h"

namespace zelvora {

using namespace chunks;

namespace chunks {

// Each unit is swapped in place for exactly one other, so unit indexes still match the characters
// that unitsTo counts; a tab too becomes a single space.
QString ShownText(std::string_view bytes) {
  QString shown = TextOfBytes(bytes);
  for (QChar& c : shown)
    if (c.unicode() < 0x20) c = u' ';
  return shown;
}

}  // namespace chunks

std::string_view ChunkLayout::bytesOf(const Chunk& chunk) const {
  return std::string_view(buffer_.text())
      .substr(size_t(chunk.begin), size_t(chunk.end - chunk.begin));
}

// Turns a byte position into an index of the laid-out text. The position must lie within the chunk
// and on a character boundary: in a chunk that begins at byte 100 with a two-byte character and
// then "a", position 103 gives 2.
qsizetype ChunkLayout::unitsTo(const Chunk& chunk, qsizetype position) const {
  return CharactersIn(bytesOf(chunk).substr(0, size_t(position - chunk.begin)));
}

// A byte that is no character shows as a space as wide as its mark, which the pane draws over it.
void ChunkLayout::layoutChunk(QTextLayout& layout, const Chunk& chunk, const Preedit* preedit,
                              qsizetype caret, std::vector<Mark>* marks) const {
  QString s = ShownText(bytesOf(chunk));
  QList<QTextLayout::FormatRange> formats;
  const double space = QFontMetricsF(font_).horizontalAdvance(QChar(u' '));
  // Without a preedit this is the length of the text, which no index in the loop reaches, so
  // nothing below is shifted and the preedit is never dereferenced.
  const int shift = preedit ? int(unitsTo(chunk, caret)) : int(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t unit = s[i].unicode();
    if (unit < kFirstByteUnit || unit > kLastByteUnit) continue;
    s[i] = u' ';
    // Marks and formats count in the final text, though the preedit is inserted only after this
    // loop: with the caret at 3 and a preedit of 2 units, unit 5 is recorded as 7 and unit 2 stays
    // 2.
    const int at = int(i) + (i >= shift ? int(preedit->text.size()) : 0);
    if (marks) marks->push_back({at, static_cast<unsigned char>(unit - kByteUnitBase)});
    QTextLayout::FormatRange wide;
    wide.start = at;
    wide.length = 1;
    wide.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    // Letter spacing is added to the space's own advance, so a space of 4 and a mark of 10 need a
    // spacing of 6.
    wide.format.setFontLetterSpacing(markWidth_ - space);
    formats.append(wide);
  }
  layout.setFont(font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  if (preedit) {
    s.insert(shift, preedit->text);
    for (QTextLayout::FormatRange f : preedit->formats) {
      // The preedit's formats count from its own start.
      f.start += shift;
      formats.append(f);
    }
  }
  layout.setText(s);
  layout.setFormats(formats);
  layout.beginLayout();
  QTextLine tl = layout.createLine();
  // Wide enough for the whole chunk to stay on one line, the only one created and the one that xOf
  // and positionAtX read.
  tl.setLineWidth(1e9);
  // Every chunk shares the base line, whatever fallback font makes its own line taller.
  tl.setPosition(QPointF(0, ascent_ - tl.ascent()));
  layout.endLayout();
}

double ChunkLayout::xOf(qsizetype position) const {
  const qsizetype line = buffer_.lineOf(position);
  const Chunk chunk = chunkAt(line, position);
  if (chunk.begin == chunk.end) return chunk.x;
  QTextLayout layout;
  layoutChunk(layout, chunk);
  return chunk.x + layout.lineAt(0).cursorToX(int(unitsTo(chunk, position)));
}

qsizetype ChunkLayout::positionAtX(qsizetype line, double x) const {
  const Chunk chunk = chunkAtX(line, x);
  if (chunk.begin == chunk.end) return chunk.begin;
  QTextLayout layout;
  layoutChunk(layout, chunk);
  // The cursor is a unit index, so it goes back to bytes by the reverse of unitsTo.
  const int units = layout.lineAt(0).xToCursor(x - chunk.x, QTextLine::CursorBetweenCharacters);
  return chunk.begin + BytesOfCharacters(bytesOf(chunk), units);
}

double ChunkLayout::widthOf(const QString& text) const {
  return text.isEmpty() ? 0 : QFontMetricsF(font_).horizontalAdvance(text);
}

}  // namespace zelvora
