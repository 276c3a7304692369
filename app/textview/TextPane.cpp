#include "app/textview/TextPane.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/textview/TextPaneAccessible.h"

namespace zelvora {

namespace {

bool isWordChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

// 0 word, 1 space, 2 other; a line break is a class of its own.
int charClass(QChar c) {
  if (c == u'\n') return 3;
  if (isWordChar(c)) return 0;
  if (c.isSpace()) return 1;
  return 2;
}

// CR LF and a lone CR become LF, in one pass (the toolkit's replace moves the rest of the text
// for every thousand matches, which is quadratic on a text of a million lines).
QString normalizedBreaks(const QString& text) {
  if (!text.contains(u'\r')) return text;
  QString out(text.size(), Qt::Uninitialized);
  QChar* to = out.data();
  const QChar* from = text.constData();
  const QChar* const end = from + text.size();
  while (from != end) {
    if (*from == u'\r') {
      *to++ = u'\n';
      if (++from != end && *from == u'\n') ++from;
    } else {
      *to++ = *from++;
    }
  }
  out.truncate(to - out.constData());
  return out;
}

}  // namespace

TextPane::TextPane(QWidget* parent) : QAbstractScrollArea(parent) {
  InstallTextPaneAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setInputMethodHints(Qt::ImhMultiLine);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  changeEvent(nullptr);
}

TextPane::~TextPane() = default;

// ---------------------------------------------------------------------------------------------
// Model

qsizetype TextPane::lineOf(qsizetype position) const {
  auto it = std::upper_bound(lineStart_.begin(), lineStart_.end(), position);
  return qsizetype(it - lineStart_.begin()) - 1;
}

qsizetype TextPane::lineEnd(qsizetype line) const {
  return line + 1 < lineCount() ? lineStart_[size_t(line + 1)] - 1 : text_.size();
}

float TextPane::advance(qsizetype position) const {
  const QChar c = text_.at(position);
  const char16_t u = c.unicode();
  if (c.isHighSurrogate() && position + 1 < text_.size() && text_.at(position + 1).isLowSurrogate())
    return float(QFontMetricsF(drawFont_).horizontalAdvance(text_.mid(position, 2)));
  if (c.isLowSurrogate() && position > 0 && text_.at(position - 1).isHighSurrogate()) return 0;
  float a = advances_[u];
  if (std::isnan(a)) {
    // Control characters are drawn as spaces (see layoutChunk).
    const QChar shown = u < 0x20 ? QChar(u' ') : c;
    a = float(QFontMetricsF(drawFont_).horizontalAdvance(shown));
    advances_[u] = a;
  }
  return a;
}

double TextPane::sumAdvances(qsizetype begin, qsizetype end) const {
  double w = 0;
  for (qsizetype i = begin; i < end; ++i) w += advance(i);
  return w;
}

// One pass over the whole text: line starts, line widths and the chunk index of long lines.
void TextPane::rebuildAll() {
  lineStart_.clear();
  lineWidth_.clear();
  chunks_.clear();
  const char16_t* data = reinterpret_cast<const char16_t*>(text_.constData());
  const qsizetype n = text_.size();
  const float* table = advances_.data();
  qsizetype begin = 0;
  qsizetype nextBoundary = kChunk;
  ChunkIndex* index = nullptr;
  double w = 0;
  lineStart_.push_back(0);
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = data[i];
    if (u == u'\n') {
      lineWidth_.push_back(w);
      lineStart_.push_back(i + 1);
      begin = i + 1;
      nextBoundary = begin + kChunk;
      index = nullptr;
      w = 0;
      continue;
    }
    if (i == nextBoundary) {
      if (QChar::isLowSurrogate(u)) {
        ++nextBoundary;
      } else {
        if (!index) {
          index = &chunks_[qsizetype(lineStart_.size()) - 1];
          index->start.push_back(0);
          index->x.push_back(0);
        }
        index->start.push_back(i - begin);
        index->x.push_back(w);
        nextBoundary += kChunk;
      }
    }
    const float a = table[u];
    w += std::isnan(a) || QChar::isSurrogate(u) ? advance(i) : a;
  }
  lineWidth_.push_back(w);
  recomputeMaxWidth();
}

void TextPane::rebuildLine(qsizetype line) {
  const qsizetype begin = lineBegin(line), end = lineEnd(line);
  chunks_.erase(line);
  if (end - begin <= kChunk) {
    lineWidth_[size_t(line)] = sumAdvances(begin, end);
    return;
  }
  ChunkIndex& index = chunks_[line];
  double w = 0;
  qsizetype next = begin;
  for (qsizetype i = begin; i < end; ++i) {
    if (i >= next && !text_.at(i).isLowSurrogate()) {
      index.start.push_back(i - begin);
      index.x.push_back(w);
      next = i + kChunk;
    }
    w += advance(i);
  }
  lineWidth_[size_t(line)] = w;
}

// A change inside one long line that added or removed no line break: only the chunks that the
// change touched are measured again; the chunks after them move by the change in length and width.
void TextPane::updateLongLine(qsizetype line, qsizetype editBegin, qsizetype removedEnd,
                              qsizetype delta) {
  ChunkIndex& index = chunks_[line];
  const qsizetype begin = lineBegin(line), end = lineEnd(line);  // after the change
  const qsizetype oldLength = end - begin - delta;
  const auto& st = index.start;
  // First chunk touched and first chunk wholly after the removed stretch (old offsets).
  size_t first = size_t(std::upper_bound(st.begin(), st.end(), editBegin - begin) - st.begin());
  first = first > 0 ? first - 1 : 0;
  size_t after = size_t(std::upper_bound(st.begin(), st.end(), removedEnd - begin) - st.begin());
  const qsizetype regionBegin = st[first];
  const qsizetype regionEndOld = after < st.size() ? st[after] : oldLength;
  const double regionX = index.x[first];
  const double regionWidthOld =
      (after < st.size() ? index.x[after] : lineWidth_[size_t(line)]) - regionX;
  const qsizetype regionEnd = regionEndOld + delta;

  std::vector<qsizetype> newStart;
  std::vector<double> newX;
  double w = 0;
  qsizetype next = regionBegin;
  for (qsizetype o = regionBegin; o < regionEnd; ++o) {
    if (o >= next && !text_.at(begin + o).isLowSurrogate()) {
      newStart.push_back(o);
      newX.push_back(regionX + w);
      next = o + kChunk;
    }
    w += advance(begin + o);
  }
  const double dw = w - regionWidthOld;
  for (size_t k = after; k < index.start.size(); ++k) {
    index.start[k] += delta;
    index.x[k] += dw;
  }
  index.start.erase(index.start.begin() + qsizetype(first), index.start.begin() + qsizetype(after));
  index.x.erase(index.x.begin() + qsizetype(first), index.x.begin() + qsizetype(after));
  index.start.insert(index.start.begin() + qsizetype(first), newStart.begin(), newStart.end());
  index.x.insert(index.x.begin() + qsizetype(first), newX.begin(), newX.end());
  if (index.start.empty() || index.start.front() != 0) {
    index.start.insert(index.start.begin(), 0);
    index.x.insert(index.x.begin(), 0);
  }
  lineWidth_[size_t(line)] += dw;
}

void TextPane::recomputeMaxWidth() {
  maxWidth_ = lineWidth_.empty() ? 0 : *std::max_element(lineWidth_.begin(), lineWidth_.end());
}

// Replaces [position, position + length) by `text` and brings the line index, widths and chunk
// indexes up to date; touches only the lines the change spans.
void TextPane::replace(qsizetype position, qsizetype length, const QString& text) {
  const qsizetype firstLine = lineOf(position);
  const qsizetype lastLine = lineOf(position + length);
  const bool removesBreak = firstLine != lastLine;
  const bool addsBreak = text.contains(u'\n');
  const qsizetype delta = text.size() - length;
  double oldWidest = 0;
  for (qsizetype l = firstLine; l <= lastLine; ++l)
    oldWidest = std::max(oldWidest, lineWidth_[size_t(l)]);

  text_.replace(position, length, text);

  if (!removesBreak && !addsBreak) {
    for (size_t l = size_t(firstLine) + 1; l < lineStart_.size(); ++l) lineStart_[l] += delta;
    if (chunks_.count(firstLine))
      updateLongLine(firstLine, position, position + length, delta);
    else
      rebuildLine(firstLine);
  } else {
    std::vector<qsizetype> added;
    for (qsizetype i = 0; i < text.size(); ++i)
      if (text.at(i) == u'\n') added.push_back(position + i + 1);
    const qsizetype removedLines = lastLine - firstLine;
    const qsizetype addedLines = qsizetype(added.size());
    const auto b = lineStart_.begin() + firstLine + 1;
    lineStart_.erase(b, b + removedLines);
    for (size_t l = size_t(firstLine) + 1; l < lineStart_.size(); ++l) lineStart_[l] += delta;
    lineStart_.insert(lineStart_.begin() + firstLine + 1, added.begin(), added.end());
    const auto wb = lineWidth_.begin() + firstLine + 1;
    lineWidth_.erase(wb, wb + removedLines);
    lineWidth_.insert(lineWidth_.begin() + firstLine + 1, size_t(addedLines), 0.0);
    // Chunk indexes of the lines below move with their lines.
    std::unordered_map<qsizetype, ChunkIndex> moved;
    for (auto& [line, index] : chunks_) {
      if (line < firstLine)
        moved.emplace(line, std::move(index));
      else if (line > lastLine)
        moved.emplace(line - removedLines + addedLines, std::move(index));
    }
    chunks_ = std::move(moved);
    for (qsizetype l = firstLine; l <= firstLine + addedLines; ++l) rebuildLine(l);
  }
  double newWidest = 0;
  const qsizetype newLast = lineOf(position + text.size());
  for (qsizetype l = firstLine; l <= newLast; ++l)
    newWidest = std::max(newWidest, lineWidth_[size_t(l)]);
  if (newWidest >= maxWidth_)
    maxWidth_ = newWidest;
  else if (oldWidest >= maxWidth_)
    recomputeMaxWidth();
}

void TextPane::applyEdit(qsizetype position, qsizetype length, const QString& rawText,
                         bool typing) {
  const QString text =
      normalizedBreaks(inputFilter_ && !rawText.isEmpty() ? inputFilter_(rawText) : rawText);
  if (length == 0 && text.isEmpty()) return;
  Edit edit{position, text_.mid(position, length), text, anchor_, caret_, typing};
  const bool merge = typing && mergeTyping_ && !undo_.empty() && length == 0 &&
                     undo_.back().typing && undo_.back().removed.isEmpty() &&
                     undo_.back().position + undo_.back().inserted.size() == position &&
                     !text.contains(u'\n');
  replace(position, length, text);
  if (merge)
    undo_.back().inserted += text;
  else
    undo_.push_back(std::move(edit));
  redo_.clear();
  caret_ = anchor_ = position + text.size();
  mergeTyping_ = typing && !text.contains(u'\n');
  goalX_ = -1;
  updateScrollBars();
  ensureCursorVisible();
  restartBlink();
  announceTextChange();
}

TextPane::Cursor TextPane::textCursor() const {
  Cursor c;
  c.caret_ = caret_;
  c.anchor_ = anchor_;
  return c;
}

void TextPane::setText(const QString& rawText) {
  QString text = normalizedBreaks(rawText);
  if (text == text_) return;
  replaceAll(std::move(text));
}

void TextPane::resetText(const QString& rawText) {
  replaceAll(normalizedBreaks(rawText));
}

void TextPane::replaceAll(QString text) {
  text_ = std::move(text);
  rebuildAll();
  caret_ = anchor_ = 0;
  goalX_ = -1;
  undo_.clear();
  redo_.clear();
  mergeTyping_ = false;
  preedit_.clear();
  updateScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  announceTextChange();
}

// After any change of the text: repaint, and tell assistive technology and listeners.
void TextPane::announceTextChange() {
  viewport()->update();
  notifyAccessibility(true);
  emit textChanged();
  emit cursorPositionChanged();
  emit selectionChanged();
}

QString TextPane::selectedText() const {
  return text_.mid(selectionStart(), selectionEnd() - selectionStart());
}

void TextPane::insertText(const QString& text) {
  applyEdit(selectionStart(), selectionEnd() - selectionStart(), text, false);
}

void TextPane::undo() {
  if (undo_.empty()) return;
  Edit edit = std::move(undo_.back());
  undo_.pop_back();
  replace(edit.position, edit.inserted.size(), edit.removed);
  anchor_ = edit.anchorBefore;
  caret_ = edit.caretBefore;
  redo_.push_back(std::move(edit));
  mergeTyping_ = false;
  goalX_ = -1;
  updateScrollBars();
  ensureCursorVisible();
  announceTextChange();
}

void TextPane::redo() {
  if (redo_.empty()) return;
  Edit edit = std::move(redo_.back());
  redo_.pop_back();
  replace(edit.position, edit.removed.size(), edit.inserted);
  caret_ = anchor_ = edit.position + edit.inserted.size();
  undo_.push_back(std::move(edit));
  mergeTyping_ = false;
  goalX_ = -1;
  updateScrollBars();
  ensureCursorVisible();
  announceTextChange();
}

void TextPane::selectAll() {
  setSelection(0, text_.size());
}

void TextPane::copy() {
  if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void TextPane::cut() {
  if (!hasSelection()) return;
  copy();
  insertText(QString());
}

void TextPane::paste() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return;
  insertText(data->text());
}

// Backspace (direction -1) or Delete (+1): the selection when there is one, else the character
// (or word) before or after the caret.
void TextPane::deleteSelectionOr(int direction, bool word) {
  if (hasSelection()) {
    insertText(QString());
    return;
  }
  qsizetype from = caret_, to = caret_;
  if (direction < 0) {
    if (caret_ == 0) return;
    from = word ? wordLeft(caret_) : caret_ - 1;
    if (!word && from > 0 && text_.at(from).isLowSurrogate() &&
        text_.at(from - 1).isHighSurrogate())
      --from;
  } else {
    if (caret_ == text_.size()) return;
    to = word ? wordRight(caret_) : caret_ + 1;
    if (!word && to < text_.size() && text_.at(to).isLowSurrogate()) ++to;
  }
  applyEdit(from, to - from, QString(), false);
}

// ---------------------------------------------------------------------------------------------
// Geometry

int TextPane::visibleLines() const {
  return std::max(1, viewport()->height() / lineHeight_);
}

TextPane::Chunk TextPane::chunkAt(qsizetype line, qsizetype position) const {
  const qsizetype begin = lineBegin(line), end = lineEnd(line);
  auto it = chunks_.find(line);
  if (it == chunks_.end()) return {begin, end, 0};
  const ChunkIndex& index = it->second;
  size_t k = size_t(std::upper_bound(index.start.begin(), index.start.end(), position - begin) -
                    index.start.begin()) -
             1;
  // A position on a chunk boundary belongs to the chunk it ends, so the caret at a chunk's end is
  // drawn by the same layout as the character before it.
  if (k > 0 && index.start[k] == position - begin) --k;
  const qsizetype chunkEnd = k + 1 < index.start.size() ? begin + index.start[k + 1] : end;
  return {begin + index.start[k], chunkEnd, index.x[k]};
}

TextPane::Chunk TextPane::chunkAtX(qsizetype line, double x) const {
  const qsizetype begin = lineBegin(line), end = lineEnd(line);
  auto it = chunks_.find(line);
  if (it == chunks_.end()) return {begin, end, 0};
  const ChunkIndex& index = it->second;
  size_t k = size_t(std::upper_bound(index.x.begin(), index.x.end(), x) - index.x.begin());
  k = k > 0 ? k - 1 : 0;
  const qsizetype chunkEnd = k + 1 < index.start.size() ? begin + index.start[k + 1] : end;
  return {begin + index.start[k], chunkEnd, index.x[k]};
}

std::vector<TextPane::Chunk> TextPane::chunksIn(qsizetype line, double x0, double x1) const {
  std::vector<Chunk> out;
  auto it = chunks_.find(line);
  if (it == chunks_.end()) {
    out.push_back({lineBegin(line), lineEnd(line), 0});
    return out;
  }
  const ChunkIndex& index = it->second;
  const qsizetype begin = lineBegin(line), end = lineEnd(line);
  size_t k = size_t(std::upper_bound(index.x.begin(), index.x.end(), x0) - index.x.begin());
  k = k > 0 ? k - 1 : 0;
  for (; k < index.start.size() && (out.empty() || index.x[k] <= x1); ++k) {
    const qsizetype chunkEnd = k + 1 < index.start.size() ? begin + index.start[k + 1] : end;
    out.push_back({begin + index.start[k], chunkEnd, index.x[k]});
  }
  return out;
}

bool TextPane::preeditInChunk(const Chunk& chunk) const {
  if (preedit_.isEmpty()) return false;
  const qsizetype line = lineOf(caret_);
  const Chunk c = chunkAt(line, caret_);
  return c.begin == chunk.begin && c.end == chunk.end;
}

double TextPane::preeditWidth() const {
  return preedit_.isEmpty() ? 0 : QFontMetricsF(drawFont_).horizontalAdvance(preedit_);
}

void TextPane::layoutChunk(QTextLayout& layout, const Chunk& chunk, bool withPreedit) const {
  QString s = text_.mid(chunk.begin, chunk.end - chunk.begin);
  for (QChar& c : s)
    if (c.unicode() < 0x20) c = u' ';
  layout.setFont(drawFont_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  if (withPreedit) {
    const int at = int(caret_ - chunk.begin);
    s.insert(at, preedit_);
    QList<QTextLayout::FormatRange> formats = preeditFormats_;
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

double TextPane::xOf(qsizetype position) const {
  const qsizetype line = lineOf(position);
  const Chunk chunk = chunkAt(line, position);
  if (chunk.begin == chunk.end) return chunk.x;
  QTextLayout layout;
  layoutChunk(layout, chunk, false);
  return chunk.x + layout.lineAt(0).cursorToX(int(position - chunk.begin));
}

qsizetype TextPane::positionAtX(qsizetype line, double x) const {
  const Chunk chunk = chunkAtX(line, x);
  if (chunk.begin == chunk.end) return chunk.begin;
  QTextLayout layout;
  layoutChunk(layout, chunk, false);
  return chunk.begin + layout.lineAt(0).xToCursor(x - chunk.x, QTextLine::CursorBetweenCharacters);
}

QPointF TextPane::lineOrigin(qsizetype line) const {
  return QPointF(margin_ - horizontalScrollBar()->value(),
                 double(line - verticalScrollBar()->value()) * lineHeight_);
}

QRect TextPane::cursorRect(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, text_.size());
  const qsizetype line = lineOf(position);
  const QPointF o = lineOrigin(line);
  double x = xOf(position);
  if (position == caret_ && !preedit_.isEmpty()) {
    const Chunk chunk = chunkAt(line, position);
    QTextLayout layout;
    layoutChunk(layout, chunk, true);
    x = chunk.x + layout.lineAt(0).cursorToX(int(position - chunk.begin) + preeditCursor_);
  }
  return QRect(int(std::floor(o.x() + x)), int(o.y()), 1, lineHeight_);
}

qsizetype TextPane::positionAt(QPoint p) const {
  qsizetype line = verticalScrollBar()->value() + (p.y() < 0 ? -1 : p.y() / lineHeight_);
  line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
  return positionAtX(line, double(p.x()) - margin_ + horizontalScrollBar()->value());
}

void TextPane::updateScrollBars() {
  QScrollBar* v = verticalScrollBar();
  const int pageLines = visibleLines();
  const qsizetype vmax = std::max<qsizetype>(0, lineCount() - pageLines);
  v->setRange(0, int(std::min<qsizetype>(vmax, std::numeric_limits<int>::max())));
  v->setPageStep(pageLines);
  v->setSingleStep(1);
  QScrollBar* h = horizontalScrollBar();
  const double contentWidth = maxWidth_ + 2 * margin_ + 1;
  const double hmax = std::max(0.0, std::ceil(contentWidth) - viewport()->width());
  h->setRange(0, int(std::min(hmax, double(std::numeric_limits<int>::max()))));
  h->setPageStep(std::max(1, viewport()->width()));
  h->setSingleStep(std::max(1, QFontMetrics(drawFont_).averageCharWidth() * 2));
}

void TextPane::ensureCursorVisible() {
  const qsizetype line = lineOf(caret_);
  QScrollBar* v = verticalScrollBar();
  const int pageLines = visibleLines();
  if (line < v->value())
    v->setValue(int(line));
  else if (line >= v->value() + pageLines)
    v->setValue(int(line - pageLines + 1));
  QScrollBar* h = horizontalScrollBar();
  const double x = xOf(caret_) + (preedit_.isEmpty() ? 0 : preeditWidth());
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
  const qsizetype caretLine = lineOf(caret_);
  const double hx = horizontalScrollBar()->value();
  const double x0 = hx - margin_, x1 = x0 + viewport()->width();
  const qsizetype first = verticalScrollBar()->value();
  const qsizetype last = std::min(lineCount() - 1, first + viewport()->height() / lineHeight_ + 1);
  const double shift = preeditWidth();

  for (qsizetype line = first; line <= last; ++line) {
    const QPointF origin = lineOrigin(line);
    const bool isCaretLine = line == caretLine && !preedit_.isEmpty();
    const Chunk caretChunk = isCaretLine ? chunkAt(line, caret_) : Chunk{};
    for (const Chunk& chunk : chunksIn(line, x0 - (isCaretLine ? shift : 0), x1)) {
      const bool withPreedit = isCaretLine && chunk.begin == caretChunk.begin;
      const double dx = isCaretLine && chunk.begin > caretChunk.begin ? shift : 0;
      QTextLayout layout;
      layoutChunk(layout, chunk, withPreedit);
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
      if (showSelection && chunk.end == lineEnd(line) && line + 1 < lineCount() &&
          selBegin <= chunk.end && selEnd > chunk.end) {
        const double endX = at.x() + layout.lineAt(0).naturalTextWidth();
        painter.fillRect(
            QRectF(endX, origin.y(), QFontMetricsF(drawFont_).horizontalAdvance(' '), lineHeight_),
            pal.brush(QPalette::Highlight));
      }
      if (focused && caretOn_ && line == caretLine && caret_ >= chunk.begin &&
          caret_ <= chunk.end && (chunk.begin == chunkAt(line, caret_).begin)) {
        const int offset = int(caret_ - chunk.begin) + (withPreedit ? preeditCursor_ : 0);
        const double cx = at.x() + layout.lineAt(0).cursorToX(offset);
        painter.fillRect(QRectF(std::floor(cx), origin.y(), 1, lineHeight_),
                         pal.brush(QPalette::Text));
      }
    }
  }
}

void TextPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void TextPane::scrollContentsBy(int, int) {
  viewport()->update();
}

void TextPane::changeEvent(QEvent* event) {
  if (event) QAbstractScrollArea::changeEvent(event);
  if (!event || event->type() == QEvent::FontChange) {
    drawFont_ = font();
    drawFont_.setKerning(false);
    drawFont_.setStyleStrategy(
        QFont::StyleStrategy(drawFont_.styleStrategy() | QFont::PreferNoShaping));
    const QFontMetrics fm(drawFont_);
    lineHeight_ = std::max(1, fm.lineSpacing());
    ascent_ = fm.ascent();
    advances_.assign(65536, std::numeric_limits<float>::quiet_NaN());
    if (event) {
      rebuildAll();
      updateScrollBars();
      viewport()->update();
    }
  }
}

QSize TextPane::sizeHint() const {
  return QSize(256, 192);
}

// ---------------------------------------------------------------------------------------------
// Caret movement and keys

void TextPane::moveTo(qsizetype position, bool keepAnchor, bool keepGoalX) {
  position = std::clamp<qsizetype>(position, 0, text_.size());
  if (position > 0 && position < text_.size() && text_.at(position).isLowSurrogate() &&
      text_.at(position - 1).isHighSurrogate())
    position += position > caret_ ? 1 : -1;
  const bool selectionWas = hasSelection();
  const bool moved = position != caret_;
  caret_ = position;
  if (!keepAnchor) anchor_ = position;
  if (!keepGoalX) goalX_ = -1;
  mergeTyping_ = false;
  ensureCursorVisible();
  restartBlink();
  viewport()->update();
  if (moved) {
    notifyAccessibility(false);
    emit cursorPositionChanged();
  }
  if (selectionWas || hasSelection()) emit selectionChanged();
}

void TextPane::setCursorPosition(qsizetype position, bool keepAnchor) {
  moveTo(position, keepAnchor);
}

void TextPane::setSelection(qsizetype anchor, qsizetype caret) {
  anchor_ = std::clamp<qsizetype>(anchor, 0, text_.size());
  moveTo(caret, true);
  emit selectionChanged();
}

qsizetype TextPane::wordLeft(qsizetype p) const {
  if (p == 0) return 0;
  const qsizetype lineStart = lineBegin(lineOf(p));
  if (p == lineStart) return p - 1;
  while (p > lineStart && charClass(text_.at(p - 1)) == 1) --p;
  if (p == lineStart) return p;
  const int cls = charClass(text_.at(p - 1));
  while (p > lineStart && charClass(text_.at(p - 1)) == cls) --p;
  return p;
}

qsizetype TextPane::wordRight(qsizetype p) const {
  const qsizetype n = text_.size();
  if (p == n) return n;
  if (text_.at(p) == u'\n') return p + 1;
  const int cls = charClass(text_.at(p));
  if (cls != 1)
    while (p < n && charClass(text_.at(p)) == cls) ++p;
  while (p < n && charClass(text_.at(p)) == 1) ++p;
  return p;
}

qsizetype TextPane::verticalMove(qsizetype lines) const {
  const qsizetype line = lineOf(caret_);
  const qsizetype target = std::clamp<qsizetype>(line + lines, 0, lineCount() - 1);
  if (target == line) return lines < 0 ? 0 : text_.size();
  const double x = goalX_ >= 0 ? goalX_ : xOf(caret_);
  return positionAtX(target, x);
}

void TextPane::selectWordAt(qsizetype p) {
  qsizetype b = p, e = p;
  const qsizetype n = text_.size();
  const auto cls = [&](qsizetype i) { return charClass(text_.at(i)); };
  if (p < n && cls(p) != 3) {
    const int c = cls(p);
    while (b > 0 && cls(b - 1) == c) --b;
    while (e < n && cls(e) == c) ++e;
  } else if (p > 0 && cls(p - 1) != 3) {
    const int c = cls(p - 1);
    while (b > 0 && cls(b - 1) == c) --b;
  }
  anchor_ = b;
  moveTo(e, true);
}

bool TextPane::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Editing keys belong to the pane, not to window shortcuts; Ctrl+A is left to the window.
    auto* k = static_cast<QKeyEvent*>(e);
    const bool ctrlA = k->key() == Qt::Key_A && (k->modifiers() & Qt::ControlModifier);
    if (!ctrlA &&
        (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Cut) ||
         k->matches(QKeySequence::Paste) || k->matches(QKeySequence::Undo) ||
         k->matches(QKeySequence::Redo) || k->key() == Qt::Key_Home || k->key() == Qt::Key_End ||
         k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Backspace ||
         k->key() == Qt::Key_Delete || k->key() == Qt::Key_Insert ||
         (!k->text().isEmpty() && k->text().at(0).isPrint() &&
          !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))))) {
      e->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

void TextPane::keyPressEvent(QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  const int key = e->key();

  // Ctrl+A is the window's: its key handler selects all and eats the key before it gets here.
  if (key == Qt::Key_A && ctrl) {
    e->ignore();
    return;
  }
  // The older clipboard keys first: they mean the same on every desktop.
  if (key == Qt::Key_Insert && mods == Qt::ShiftModifier) return paste();
  if (key == Qt::Key_Insert && mods == Qt::ControlModifier) return copy();
  if (key == Qt::Key_Delete && mods == Qt::ShiftModifier) return cut();
  if (e->matches(QKeySequence::Copy)) return copy();
  if (e->matches(QKeySequence::Cut)) return cut();
  if (e->matches(QKeySequence::Paste)) return paste();
  if (e->matches(QKeySequence::Undo)) return undo();
  if (e->matches(QKeySequence::Redo) || (ctrl && key == Qt::Key_Y) ||
      (ctrl && shift && key == Qt::Key_Z))
    return redo();

  const qsizetype line = lineOf(caret_);
  switch (key) {
    case Qt::Key_Left:
      if (!shift && hasSelection() && !ctrl) return moveTo(selectionStart(), false);
      return moveTo(ctrl ? wordLeft(caret_) : caret_ - 1, shift);
    case Qt::Key_Right:
      if (!shift && hasSelection() && !ctrl) return moveTo(selectionEnd(), false);
      return moveTo(ctrl ? wordRight(caret_) : caret_ + 1, shift);
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int dir = key == Qt::Key_Up ? -1 : 1;
      if (ctrl) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + dir);
        return;
      }
      if (goalX_ < 0) goalX_ = xOf(caret_);
      return moveTo(verticalMove(dir), shift, true);
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int dir = key == Qt::Key_PageUp ? -1 : 1;
      const int page = visibleLines();
      if (goalX_ < 0) goalX_ = xOf(caret_);
      verticalScrollBar()->setValue(verticalScrollBar()->value() + dir * page);
      return moveTo(verticalMove(qsizetype(dir) * page), shift, true);
    }
    case Qt::Key_Home:
      return moveTo(ctrl ? 0 : lineBegin(line), shift);
    case Qt::Key_End:
      return moveTo(ctrl ? text_.size() : lineEnd(line), shift);
    case Qt::Key_Backspace:
      if (!(mods & ~(Qt::ShiftModifier | Qt::ControlModifier))) return deleteSelectionOr(-1, ctrl);
      break;
    case Qt::Key_Delete:
      if (!(mods & ~Qt::ControlModifier)) return deleteSelectionOr(1, ctrl);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!(mods & ~Qt::ShiftModifier)) return insertText(QStringLiteral("\n"));
      break;
    default:
      break;
  }
  const QString t = e->text();
  if (!t.isEmpty() && !(mods & Qt::ControlModifier) &&
      std::all_of(t.begin(), t.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); })) {
    applyEdit(selectionStart(), selectionEnd() - selectionStart(), t, true);
    return;
  }
  e->ignore();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TextPane::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(e);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  selecting_ = true;
  lastMouse_ = e->position().toPoint();
  moveTo(positionAt(lastMouse_), e->modifiers() & Qt::ShiftModifier);
}

void TextPane::mouseMoveEvent(QMouseEvent* e) {
  if (!selecting_ || !(e->buttons() & Qt::LeftButton)) return;
  lastMouse_ = e->position().toPoint();
  if (viewport()->rect().contains(lastMouse_)) {
    autoScroll_.stop();
  } else if (!autoScroll_.isActive()) {
    autoScroll_.start(50, this);
  }
  moveTo(positionAt(lastMouse_), true);
}

void TextPane::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    selecting_ = false;
    autoScroll_.stop();
  }
}

void TextPane::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  selectWordAt(positionAt(e->position().toPoint()));
  selecting_ = false;
}

// While a drag leaves the viewport, the view scrolls toward the mouse and the selection follows.
void TextPane::autoScrollStep() {
  const QRect r = viewport()->rect();
  QScrollBar* v = verticalScrollBar();
  QScrollBar* h = horizontalScrollBar();
  if (lastMouse_.y() < r.top()) v->setValue(v->value() - 1);
  if (lastMouse_.y() > r.bottom()) v->setValue(v->value() + 1);
  if (lastMouse_.x() < r.left()) h->setValue(h->value() - h->singleStep());
  if (lastMouse_.x() > r.right()) h->setValue(h->value() + h->singleStep());
  const QPoint inside(std::clamp(lastMouse_.x(), r.left(), r.right()),
                      std::clamp(lastMouse_.y(), r.top(), r.bottom()));
  moveTo(positionAt(inside), true);
}

void TextPane::timerEvent(QTimerEvent* e) {
  if (e->timerId() == blink_.timerId()) {
    caretOn_ = !caretOn_;
    viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
  } else if (e->timerId() == autoScroll_.timerId()) {
    autoScrollStep();
  } else {
    QAbstractScrollArea::timerEvent(e);
  }
}

void TextPane::restartBlink() {
  caretOn_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0)
    blink_.start(flash / 2, this);
  else
    blink_.stop();
}

QMenu* TextPane::createContextMenu() {
  auto* menu = new QMenu(this);
  const bool sel = hasSelection();
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  const auto add = [&](const QString& text, QKeySequence::StandardKey key, auto slot, bool on) {
    const QKeySequence seq(key);
    QAction* action = menu->addAction(
        seq.isEmpty() ? text : text + u'\t' + seq.toString(QKeySequence::NativeText));
    connect(action, &QAction::triggered, this, slot);
    action->setEnabled(on);
  };
  add(tr("&Undo"), QKeySequence::Undo, &TextPane::undo, isUndoAvailable());
  add(tr("&Redo"), QKeySequence::Redo, &TextPane::redo, isRedoAvailable());
  menu->addSeparator();
  add(tr("Cu&t"), QKeySequence::Cut, &TextPane::cut, sel);
  add(tr("&Copy"), QKeySequence::Copy, &TextPane::copy, sel);
  add(tr("&Paste"), QKeySequence::Paste, &TextPane::paste, clip && clip->hasText());
  add(
      tr("Delete"), QKeySequence::UnknownKey, [this] { insertText(QString()); }, sel);
  menu->addSeparator();
  add(tr("Select All"), QKeySequence::SelectAll, &TextPane::selectAll, !text_.isEmpty());
  if (!extraActions_.isEmpty()) {
    menu->addSeparator();
    menu->addActions(extraActions_);
  }
  return menu;
}

void TextPane::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

void TextPane::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  restartBlink();
  viewport()->update();
}

void TextPane::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  blink_.stop();
  caretOn_ = false;
  viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Input method

void TextPane::inputMethodEvent(QInputMethodEvent* e) {
  if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
    qsizetype from = selectionStart(), to = selectionEnd();
    if (e->replacementLength() > 0 || e->replacementStart() != 0) {
      from = std::clamp<qsizetype>(caret_ + e->replacementStart(), 0, text_.size());
      to = std::clamp<qsizetype>(from + e->replacementLength(), 0, text_.size());
    }
    preedit_.clear();
    applyEdit(from, to - from, e->commitString(), true);
  }
  preedit_ = e->preeditString();
  preeditCursor_ = int(preedit_.size());
  preeditFormats_.clear();
  for (const QInputMethodEvent::Attribute& a : e->attributes()) {
    if (a.type == QInputMethodEvent::Cursor) {
      preeditCursor_ = a.start;
    } else if (a.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat f = a.value.value<QTextFormat>().toCharFormat();
      if (f.isValid()) preeditFormats_.append({a.start, a.length, f});
    }
  }
  if (!preedit_.isEmpty() && preeditFormats_.isEmpty()) {
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    preeditFormats_.append({0, int(preedit_.size()), underline});
  }
  ensureCursorVisible();
  viewport()->update();
  e->accept();
}

QVariant TextPane::inputMethodQuery(Qt::InputMethodQuery query) const {
  // The surrounding text is the caret's line, cut to a window around the caret on long lines.
  constexpr qsizetype kAround = 1024;
  const qsizetype line = lineOf(caret_);
  const qsizetype from = std::max(lineBegin(line), std::min(caret_, anchor_) - kAround);
  const qsizetype to = std::min(lineEnd(line), std::max(caret_, anchor_) + kAround);
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return cursorRect().translated(viewport()->pos());
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return int(caret_ - from);
    case Qt::ImAnchorPosition:
      return int(std::clamp(anchor_, from, to) - from);
    case Qt::ImSurroundingText:
      return text_.mid(from, to - from);
    case Qt::ImCurrentSelection:
      return selectedText();
    case Qt::ImAbsolutePosition:
      return qlonglong(caret_);
    case Qt::ImTextBeforeCursor:
      return text_.mid(from, caret_ - from);
    case Qt::ImTextAfterCursor:
      return text_.mid(caret_, to - caret_);
    case Qt::ImMaximumTextLength:
      return QVariant();
    case Qt::ImHints:
      return int(inputMethodHints());
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void TextPane::notifyAccessibility(bool textChanged) {
  if (!QAccessible::isActive()) return;
  if (textChanged) {
    QAccessibleEvent event(this, QAccessible::TextUpdated);
    QAccessible::updateAccessibility(&event);
  }
  QAccessibleTextCursorEvent cursor(this, int(std::min<qsizetype>(caret_, INT_MAX)));
  QAccessible::updateAccessibility(&cursor);
}

}  // namespace zelvora
