// ChunkLayout: a chunk's text as UTF-16, laid out, and positions within it.

#include "app/textview/ChunkLayout.h"

#include <QFontMetricsF>
#include <QTextLine>
#include <QTextOption>

#include "app/textview/ChunkParts.h"
#include "app/textview/PaneCharacters.h"

namespace zelvora {

using namespace chunks;

namespace chunks {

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

qsizetype ChunkLayout::unitsTo(const Chunk& chunk, qsizetype position) const {
  return CharactersIn(bytesOf(chunk).substr(0, size_t(position - chunk.begin)));
}

void ChunkLayout::layoutChunk(QTextLayout& layout, const Chunk& chunk, const Preedit* preedit,
                              qsizetype caret) const {
  QString s = ShownText(bytesOf(chunk));
  layout.setFont(font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  if (preedit) {
    const int at = int(unitsTo(chunk, caret));
    s.insert(at, preedit->text);
    QList<QTextLayout::FormatRange> formats = preedit->formats;
    for (auto& f : formats) f.start += at;
    layout.setText(s);
    layout.setFormats(formats);
  } else {
    layout.setText(s);
  }
  layout.beginLayout();
  QTextLine tl = layout.createLine();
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
  const int units = layout.lineAt(0).xToCursor(x - chunk.x, QTextLine::CursorBetweenCharacters);
  return chunk.begin + BytesOfCharacters(bytesOf(chunk), units);
}

double ChunkLayout::widthOf(const QString& text) const {
  return text.isEmpty() ? 0 : QFontMetricsF(font_).horizontalAdvance(text);
}

}  // namespace zelvora
