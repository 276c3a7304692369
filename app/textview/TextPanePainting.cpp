// TextPane: where lines and positions are on the viewport, the scroll bars, and painting.

#include "app/textview/TextPane.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <limits>

namespace zelvora {

int TextPane::visibleLines() const {
  return std::max(1, viewport()->height() / lineHeight());
}

QPointF TextPane::lineOrigin(qsizetype line) const {
  return QPointF(margin_ - horizontalScrollBar()->value(),
                 double(line - verticalScrollBar()->value()) * lineHeight());
}

QRect TextPane::cursorRect(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, length());
  const qsizetype line = buffer_.lineOf(position);
  const QPointF o = lineOrigin(line);
  double x = xOf(position);
  if (position == caret_ && !preedit_.text.isEmpty()) {
    const Chunk chunk = layout_.chunkAt(line, position);
    QTextLayout layout;
    layout_.layoutChunk(layout, chunk, &preedit_, caret_);
    x = chunk.x + layout.lineAt(0).cursorToX(int(position - chunk.begin) + preedit_.cursor);
  }
  return QRect(int(std::floor(o.x() + x)), int(o.y()), 1, lineHeight());
}

qsizetype TextPane::positionAt(QPoint p) const {
  qsizetype line = verticalScrollBar()->value() + (p.y() < 0 ? -1 : p.y() / lineHeight());
  line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
  return layout_.positionAtX(line, double(p.x()) - margin_ + horizontalScrollBar()->value());
}

void TextPane::updateScrollBars() {
  QScrollBar* v = verticalScrollBar();
  const int pageLines = visibleLines();
  const qsizetype vmax = std::max<qsizetype>(0, lineCount() - pageLines);
  v->setRange(0, int(std::min<qsizetype>(vmax, std::numeric_limits<int>::max())));
  v->setPageStep(pageLines);
  v->setSingleStep(1);
  QScrollBar* h = horizontalScrollBar();
  const double contentWidth = layout_.maxWidth() + 2 * margin_ + 1;
  const double hmax = std::max(0.0, std::ceil(contentWidth) - viewport()->width());
  h->setRange(0, int(std::min(hmax, double(std::numeric_limits<int>::max()))));
  h->setPageStep(std::max(1, viewport()->width()));
  h->setSingleStep(std::max(1, QFontMetrics(layout_.font()).averageCharWidth() * 2));
}

void TextPane::ensureCursorVisible() {
  const qsizetype line = buffer_.lineOf(caret_);
  QScrollBar* v = verticalScrollBar();
  const int pageLines = visibleLines();
  if (line < v->value())
    v->setValue(int(line));
  else if (line >= v->value() + pageLines)
    v->setValue(int(line - pageLines + 1));
  QScrollBar* h = horizontalScrollBar();
  const double x = xOf(caret_) + preeditWidth();
  const int width = viewport()->width() - 2 * margin_;
  const int left = h->value();
  if (x < left)
    h->setValue(int(std::max(0.0, x - width / 4.0)));
  else if (x > left + width - 1)
    h->setValue(int(std::min(double(h->maximum()), x - width * 3 / 4.0)));
}

// ---------------------------------------------------------------------------------------------
// Painting

void TextPane::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette& pal = palette();
  const bool focused = hasFocus();
  const qsizetype selBegin = selectionStart(), selEnd = selectionEnd();
  const bool showSelection = focused && selBegin != selEnd;
  const qsizetype caretLine = buffer_.lineOf(caret_);
  const double hx = horizontalScrollBar()->value();
  const double x0 = hx - margin_, x1 = x0 + viewport()->width();
  const qsizetype first = verticalScrollBar()->value();
  const qsizetype last = std::min(lineCount() - 1, first + viewport()->height() / lineHeight() + 1);
  const double shift = preeditWidth();

  for (qsizetype line = first; line <= last; ++line) {
    const QPointF origin = lineOrigin(line);
    const bool isCaretLine = line == caretLine && !preedit_.text.isEmpty();
    const Chunk caretChunk = isCaretLine ? layout_.chunkAt(line, caret_) : Chunk{};
    const qsizetype lineEnd = buffer_.lineEnd(line);
    for (const Chunk& chunk : layout_.chunksIn(line, x0 - (isCaretLine ? shift : 0), x1)) {
      const bool withPreedit = isCaretLine && chunk.begin == caretChunk.begin;
      const double dx = isCaretLine && chunk.begin > caretChunk.begin ? shift : 0;
      QTextLayout layout;
      layout_.layoutChunk(layout, chunk, withPreedit ? &preedit_ : nullptr, caret_);
      QList<QTextLayout::FormatRange> selections;
      if (showSelection && selBegin < chunk.end && selEnd > chunk.begin) {
        QTextLayout::FormatRange range;
        range.start = int(std::max(selBegin, chunk.begin) - chunk.begin);
        range.length = int(std::min(selEnd, chunk.end) - chunk.begin) - range.start;
        range.format.setBackground(pal.brush(QPalette::Highlight));
        range.format.setForeground(pal.brush(QPalette::HighlightedText));
        selections.append(range);
      }
      const QPointF at(origin.x() + chunk.x + dx, origin.y());
      layout.draw(&painter, at, selections);
      // The line break of a selected line shows as a space-wide mark at its end.
      if (showSelection && chunk.end == lineEnd && line + 1 < lineCount() &&
          selBegin <= chunk.end && selEnd > chunk.end) {
        const double endX = at.x() + layout.lineAt(0).naturalTextWidth();
        painter.fillRect(
            QRectF(endX, origin.y(), layout_.widthOf(QStringLiteral(" ")), lineHeight()),
            pal.brush(QPalette::Highlight));
      }
      if (focused && caretOn_ && line == caretLine && caret_ >= chunk.begin &&
          caret_ <= chunk.end && chunk.begin == layout_.chunkAt(line, caret_).begin) {
        const int offset = int(caret_ - chunk.begin) + (withPreedit ? preedit_.cursor : 0);
        const double cx = at.x() + layout.lineAt(0).cursorToX(offset);
        painter.fillRect(QRectF(std::floor(cx), origin.y(), 1, lineHeight()),
                         pal.brush(QPalette::Text));
      }
    }
  }
  // Where a dragged text would go: a caret that does not blink.
  if (dropPosition_ >= 0) painter.fillRect(cursorRect(dropPosition_), pal.brush(QPalette::Text));
}

void TextPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void TextPane::scrollContentsBy(int, int) {
  viewport()->update();
}

void TextPane::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    layout_.setFont(font());
    updateScrollBars();
    viewport()->update();
  }
}

QSize TextPane::sizeHint() const {
  return QSize(256, 192);
}
}  // namespace zelvora
