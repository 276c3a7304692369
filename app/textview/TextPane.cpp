#include "app/textview/TextPane.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLine>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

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

// The local files a drag carries; an address that is no local file does not count.
QList<QUrl> localFiles(const QMimeData* data) {
  QList<QUrl> files;
  if (data && data->hasUrls())
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) files.append(url);
  return files;
}

// What a drop on a pane does with what it carries: text dragged from a pane (this one or another)
// moves as its drag proposes; anything else (a file, text from another program or from another
// control) is taken as a copy, so that its source keeps it. nullopt for a drag from elsewhere
// that offers no copy: the pane refuses it.
std::optional<Qt::DropAction> dropActionFor(const QDropEvent& e) {
  if (qobject_cast<const TextPane*>(e.source()) != nullptr) return e.proposedAction();
  if (e.possibleActions().testFlag(Qt::CopyAction)) return Qt::CopyAction;
  return std::nullopt;
}

}  // namespace

// The pane's selection as the primary selection. It is read from the pane when someone asks for
// it, so that selecting a hundred million characters copies nothing; before the pane's text
// changes, the pane has the offer keep its own copy (keepOfferedText).
class TextPane::SelectionOffer : public QMimeData {
 public:
  SelectionOffer(TextPane* pane, qsizetype begin, qsizetype end)
      : pane_(pane), begin_(begin), end_(end) {}

  void keepText() {
    if (pane_) {
      const QString text = pane_->text().mid(begin_, end_ - begin_);
      pane_ = nullptr;
      setText(text);
    }
  }

  QStringList formats() const override {
    return pane_ ? QStringList{QStringLiteral("text/plain")} : QMimeData::formats();
  }
  bool hasFormat(const QString& mimeType) const override {
    return pane_ ? mimeType == u"text/plain" : QMimeData::hasFormat(mimeType);
  }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (pane_ && mimeType == u"text/plain") return pane_->text().mid(begin_, end_ - begin_);
    return QMimeData::retrieveData(mimeType, type);
  }

 private:
  QPointer<TextPane> pane_;
  qsizetype begin_, end_;
};

TextPane::TextPane(QWidget* parent) : QAbstractScrollArea(parent) {
  InstallTextPaneAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setInputMethodHints(Qt::ImhMultiLine);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  layout_.setFont(font());
}

TextPane::~TextPane() {
  keepOfferedText();
}

// ---------------------------------------------------------------------------------------------
// Editing

// Every text the user puts in comes here: filtered, its line breaks made '\n', replacing
// [position, position + length), recorded for undo. All or nothing.
void TextPane::applyEdit(qsizetype position, qsizetype length, QString rawText, bool typing,
                         bool filter) {
  const bool filtered = filter && inputFilter_ && !rawText.isEmpty();
  QString text =
      ContentFromUtf16(filtered ? inputFilter_(std::move(rawText)) : std::move(rawText)).text;
  if (length == 0 && text.isEmpty()) return;
  keepOfferedText();
  const qsizetype inserted = text.size();
  buffer_.edit(position, length, std::move(text), typing, {anchor_, caret_}, followLayout_);
  caret_ = anchor_ = position + inserted;
  afterEdit();
  restartBlink();
}

void TextPane::afterEdit() {
  goalX_ = -1;
  updateScrollBars();
  ensureCursorVisible();
  announceTextChange();
}

TextPane::Cursor TextPane::textCursor() const {
  Cursor c;
  c.caret_ = caret_;
  c.anchor_ = anchor_;
  return c;
}

void TextPane::setText(const QString& text) {
  replaceAll(ContentFromUtf16(text), true);
}

void TextPane::resetText(const QString& text) {
  replaceAll(ContentFromUtf16(text), false);
}

void TextPane::setContent(TextContent content) {
  Write write = startWrite();
  write.prepare(std::move(content), true);
  finishWrite(std::move(write));
}

void TextPane::resetContent(TextContent content) {
  Write write = startWrite();
  write.prepare(std::move(content), false);
  finishWrite(std::move(write));
}

TextPane::Write TextPane::startWrite() const {
  Write write;
  write.pane_ = this;
  write.measurer_ = layout_.measurer();
  return write;
}

void TextPane::Write::prepare(TextContent content, bool keepIfEqual) {
  unchanged_ = keepIfEqual && content.text == pane_->buffer_.text();
  if (!unchanged_)
    measured_ =
        measurer_->keep(measurer_->measure(content.text, content.lineStarts, content.ascii));
  content_ = std::move(content);
  prepared_ = true;
}

// Only once everything is built does the pane take the text.
TextContent TextPane::finishWrite(Write write) {
  if (!write.prepared_ || write.unchanged_) return {};
  layout_.learn(*write.measurer_);
  keepOfferedText();
  const bool kept =
      buffer_.write(write.content_, {anchor_, caret_}, std::move(write.measured_), followLayout_);
  afterReplacingAll();
  return kept ? TextContent() : std::move(write.content_);
}

// A text replaced whole, and not a write: the history goes with the old text.
void TextPane::replaceAll(TextContent content, bool keepIfEqual) {
  if (keepIfEqual && content.text == buffer_.text()) return;
  ChunkLayout::Geometry geometry = layout_.measure(content.text, content.lineStarts);
  keepOfferedText();
  buffer_.swapContent(content);
  layout_.adopt(geometry);
  afterReplacingAll();
}

void TextPane::afterReplacingAll() {
  caret_ = anchor_ = 0;
  goalX_ = -1;
  preedit_ = {};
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
  return text().mid(selectionStart(), selectionEnd() - selectionStart());
}

void TextPane::insertText(QString text) {
  applyEdit(selectionStart(), selectionEnd() - selectionStart(), std::move(text), false);
}

void TextPane::undo() {
  historyStep(true);
}

void TextPane::redo() {
  historyStep(false);
}

void TextPane::historyStep(bool back) {
  keepOfferedText();
  const auto selection = back ? buffer_.undo(followLayout_) : buffer_.redo(followLayout_);
  if (!selection) return;
  anchor_ = selection->anchor;
  caret_ = selection->caret;
  afterEdit();
}

void TextPane::selectAll() {
  setSelection(0, length());
  offerSelection();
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
  insertFromMimeData(QGuiApplication::clipboard()->mimeData());
}

// Text that goes in at a point of the pane (a middle click, a drop): the caret goes there first,
// so that undo comes back to it; a failing insertion leaves the caret where it was.
void TextPane::insertAt(qsizetype position, QString text) {
  const qsizetype caret = caret_, anchor = anchor_;
  caret_ = anchor_ = position;
  try {
    applyEdit(position, 0, std::move(text), false);
  } catch (...) {
    caret_ = caret;
    anchor_ = anchor;
    throw;
  }
}

void TextPane::insertFromMimeData(const QMimeData* data) {
  if (data && data->hasText()) insertText(data->text());
}

// Backspace (direction -1) or Delete (+1): the selection when there is one, else the character
// (or word) before or after the caret.
void TextPane::deleteSelectionOr(int direction, bool word) {
  if (hasSelection()) {
    insertText(QString());
    return;
  }
  const QString& t = text();
  qsizetype from = caret_, to = caret_;
  if (direction < 0) {
    if (caret_ == 0) return;
    from = word ? wordLeft(caret_) : caret_ - 1;
    if (!word && from > 0 && t.at(from).isLowSurrogate() && t.at(from - 1).isHighSurrogate())
      --from;
  } else {
    if (caret_ == t.size()) return;
    to = word ? wordRight(caret_) : caret_ + 1;
    if (!word && to < t.size() && t.at(to).isLowSurrogate()) ++to;
  }
  applyEdit(from, to - from, QString(), false);
}

// ---------------------------------------------------------------------------------------------
// The primary selection

void TextPane::offerSelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!hasSelection() || !clipboard->supportsSelection()) return;
  auto* offer = new SelectionOffer(this, selectionStart(), selectionEnd());
  clipboard->setMimeData(offer, QClipboard::Selection);
  offer_ = offer;  // the clipboard owns it, and deletes it when another selection replaces it
}

// The offer reads the pane's text; before that text changes, the offer takes its own copy. When
// there is no memory for the copy, the offer is withdrawn instead: the change goes ahead.
void TextPane::keepOfferedText() {
  if (!offer_) return;
  auto* offer = static_cast<SelectionOffer*>(offer_.data());
  offer_ = nullptr;
  try {
    offer->keepText();
  } catch (const std::bad_alloc&) {
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
  }
}

// ---------------------------------------------------------------------------------------------
// Geometry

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

// ---------------------------------------------------------------------------------------------
// Caret movement and keys

void TextPane::moveTo(qsizetype position, bool keepAnchor, bool keepGoalX, Scroll scroll) {
  const QString& t = text();
  position = std::clamp<qsizetype>(position, 0, t.size());
  if (position > 0 && position < t.size() && t.at(position).isLowSurrogate() &&
      t.at(position - 1).isHighSurrogate())
    position += position > caret_ ? 1 : -1;
  const bool selectionWas = hasSelection();
  const bool moved = position != caret_;
  caret_ = position;
  if (!keepAnchor) anchor_ = position;
  if (!keepGoalX) goalX_ = -1;
  buffer_.endTypingRun();
  if (scroll == Scroll::toCaret) ensureCursorVisible();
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
  anchor_ = std::clamp<qsizetype>(anchor, 0, length());
  moveTo(caret, true);
  emit selectionChanged();
}

qsizetype TextPane::wordLeft(qsizetype p) const {
  if (p == 0) return 0;
  const QString& t = text();
  const qsizetype lineStart = buffer_.lineBegin(buffer_.lineOf(p));
  if (p == lineStart) return p - 1;
  while (p > lineStart && charClass(t.at(p - 1)) == 1) --p;
  if (p == lineStart) return p;
  const int cls = charClass(t.at(p - 1));
  while (p > lineStart && charClass(t.at(p - 1)) == cls) --p;
  return p;
}

qsizetype TextPane::wordRight(qsizetype p) const {
  const QString& t = text();
  const qsizetype n = t.size();
  if (p == n) return n;
  if (t.at(p) == u'\n') return p + 1;
  const int cls = charClass(t.at(p));
  if (cls != 1)
    while (p < n && charClass(t.at(p)) == cls) ++p;
  while (p < n && charClass(t.at(p)) == 1) ++p;
  return p;
}

qsizetype TextPane::verticalMove(qsizetype lines) const {
  const qsizetype line = buffer_.lineOf(caret_);
  const qsizetype target = std::clamp<qsizetype>(line + lines, 0, lineCount() - 1);
  if (target == line) return lines < 0 ? 0 : length();
  const double x = goalX_ >= 0 ? goalX_ : xOf(caret_);
  return layout_.positionAtX(target, x);
}

void TextPane::selectWordAt(qsizetype p) {
  const QString& t = text();
  qsizetype b = p, e = p;
  const qsizetype n = t.size();
  const auto cls = [&](qsizetype i) { return charClass(t.at(i)); };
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

  // A key that moves the caret with Shift held selects, and offers the selection.
  const auto move = [&](qsizetype position, bool keepGoalX = false) {
    moveTo(position, shift, keepGoalX);
    if (shift) offerSelection();
  };
  const qsizetype line = buffer_.lineOf(caret_);
  switch (key) {
    case Qt::Key_Left:
      if (!shift && hasSelection() && !ctrl) return moveTo(selectionStart(), false);
      return move(ctrl ? wordLeft(caret_) : caret_ - 1);
    case Qt::Key_Right:
      if (!shift && hasSelection() && !ctrl) return moveTo(selectionEnd(), false);
      return move(ctrl ? wordRight(caret_) : caret_ + 1);
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int dir = key == Qt::Key_Up ? -1 : 1;
      if (ctrl) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + dir);
        return;
      }
      if (goalX_ < 0) goalX_ = xOf(caret_);
      return move(verticalMove(dir), true);
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int dir = key == Qt::Key_PageUp ? -1 : 1;
      const int page = visibleLines();
      if (goalX_ < 0) goalX_ = xOf(caret_);
      verticalScrollBar()->setValue(verticalScrollBar()->value() + dir * page);
      return move(verticalMove(qsizetype(dir) * page), true);
    }
    case Qt::Key_Home:
      return move(ctrl ? 0 : buffer_.lineBegin(line));
    case Qt::Key_End:
      return move(ctrl ? length() : buffer_.lineEnd(line));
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
  if (e->button() == Qt::MiddleButton) {
    setFocus(Qt::MouseFocusReason);
    return;
  }
  if (e->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(e);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  lastMouse_ = e->position().toPoint();
  const qsizetype at = positionAt(lastMouse_);
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  // A press on the selection may start dragging it; released where it was, it puts the caret
  // there.
  if (hasSelection() && !shift && at >= selectionStart() && at < selectionEnd()) {
    pressOnSelection_ = true;
    return;
  }
  selecting_ = true;
  moveTo(at, shift);
}

// While a drag selects, the selection's end is the position under the mouse, also when the mouse
// has left the viewport and the view scrolls toward it.
void TextPane::mouseMoveEvent(QMouseEvent* e) {
  if (pressOnSelection_ && (e->buttons() & Qt::LeftButton)) {
    if ((e->position().toPoint() - lastMouse_).manhattanLength() >=
        QApplication::startDragDistance()) {
      pressOnSelection_ = false;
      dragSelection();
    }
    return;
  }
  if (!selecting_ || !(e->buttons() & Qt::LeftButton)) return;
  lastMouse_ = e->position().toPoint();
  if (viewport()->rect().contains(lastMouse_)) {
    autoScroll_.stop();
  } else if (!autoScroll_.isActive()) {
    autoScroll_.start(50, this);
  }
  moveTo(positionAt(lastMouse_), true, false, Scroll::no);
}

void TextPane::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && pressOnSelection_) {
    pressOnSelection_ = false;
    moveTo(positionAt(e->position().toPoint()), false);
  } else if (e->button() == Qt::LeftButton && selecting_) {
    selecting_ = false;
    autoScroll_.stop();
    offerSelection();
  } else if (e->button() == Qt::MiddleButton) {
    // As the desktop's text widgets do: the primary selection goes in at the mouse.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) return;
    const QMimeData* data = clipboard->mimeData(QClipboard::Selection);
    if (!data || !data->hasText()) return;
    insertAt(positionAt(e->position().toPoint()), data->text());
  }
}

void TextPane::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  selectWordAt(positionAt(e->position().toPoint()));
  selecting_ = false;
  offerSelection();
}

void TextPane::autoScrollStep() {
  const QRect r = viewport()->rect();
  QScrollBar* v = verticalScrollBar();
  QScrollBar* h = horizontalScrollBar();
  if (lastMouse_.y() < r.top()) v->setValue(v->value() - 1);
  if (lastMouse_.y() > r.bottom()) v->setValue(v->value() + 1);
  if (lastMouse_.x() < r.left()) h->setValue(h->value() - h->singleStep());
  if (lastMouse_.x() > r.right()) h->setValue(h->value() + h->singleStep());
  moveTo(positionAt(lastMouse_), true, false, Scroll::no);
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

// ---------------------------------------------------------------------------------------------
// Drops

void TextPane::dragEnterEvent(QDragEnterEvent* e) {
  const QMimeData* data = e->mimeData();
  if (!data || (!data->hasText() && localFiles(data).isEmpty()) || !dropActionFor(*e)) {
    e->ignore();
    return;
  }
  dragMoveEvent(e);
}

void TextPane::dragMoveEvent(QDragMoveEvent* e) {
  const std::optional<Qt::DropAction> action = dropActionFor(*e);
  if (!action) {
    e->ignore();
    return;
  }
  if (!localFiles(e->mimeData()).isEmpty()) {
    // Files are the window's to load: no place in the text is marked.
    dropPosition_ = -1;
  } else {
    dropPosition_ = positionAt(e->position().toPoint());
  }
  e->setDropAction(*action);
  e->accept();
  viewport()->update();
}

void TextPane::dragLeaveEvent(QDragLeaveEvent*) {
  dropPosition_ = -1;
  viewport()->update();
}

// The selection dragged away: dropped in another place (the other pane) as a move, it leaves
// this pane; a move within this pane is done by the drop itself.
void TextPane::dragSelection() {
  auto* data = new QMimeData;
  data->setText(selectedText());
  auto* drag = new QDrag(this);  // the toolkit deletes it once the drag has ended
  drag->setMimeData(data);
  dragged_ = {selectionStart(), selectionEnd()};
  movedWithin_ = false;
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  const Dragged dragged = std::exchange(dragged_, Dragged{});
  if (action == Qt::MoveAction && !movedWithin_)
    applyEdit(dragged.begin, dragged.end - dragged.begin, QString(), false, false);
}

// The pane's own selection dropped on the pane: moved there as one undo step (copied when the
// drag copies), and selected in its new place. It is the pane's text already, so it does not
// pass through the input filter again.
void TextPane::dropOwnSelection(QDropEvent* e, qsizetype at) {
  const auto [begin, end] = dragged_;
  const QString moved = text().mid(begin, end - begin);
  qsizetype from = at;
  if (e->proposedAction() == Qt::CopyAction) {
    applyEdit(at, 0, moved, false, false);
  } else if (at < begin) {
    applyEdit(at, end - at, moved + text().mid(at, begin - at), false, false);
  } else if (at > end) {
    applyEdit(begin, at - begin, text().mid(end, at - end) + moved, false, false);
    from = at - moved.size();
  } else {
    from = begin;  // dropped onto itself: nothing moves
  }
  movedWithin_ = e->proposedAction() != Qt::CopyAction;
  e->setDropAction(e->proposedAction());
  e->accept();
  setSelection(from, from + moved.size());
}

// Text goes in at the drop point as a paste would (filtered, one undo step); files are handed to
// the window, and nothing goes in.
void TextPane::dropEvent(QDropEvent* e) {
  dropPosition_ = -1;
  viewport()->update();
  const QMimeData* data = e->mimeData();
  const std::optional<Qt::DropAction> action = dropActionFor(*e);
  if (!action) {
    e->ignore();
    return;
  }
  const QList<QUrl> files = localFiles(data);
  if (!files.isEmpty()) {
    e->setDropAction(*action);
    e->accept();
    emit filesDropped(files);
    return;
  }
  if (!data || !data->hasText()) {
    e->ignore();
    return;
  }
  const qsizetype at = positionAt(e->position().toPoint());
  setFocus(Qt::OtherFocusReason);
  if (dragged_.begin >= 0 && e->source() == this) {
    dropOwnSelection(e, at);
    return;
  }
  insertAt(at, data->text());
  // A move (from the other pane) takes the text out of where it came from.
  e->setDropAction(*action);
  e->accept();
}

// ---------------------------------------------------------------------------------------------
// Context menu and focus

namespace {

// The standard items of a text's menu in the words of the toolkit's own text widgets, which its
// translations carry into every language.
QString toolkitText(const char* text) {
  static const char* const kToolkitContext = "QWidgetTextControl";
  return QCoreApplication::translate(kToolkitContext, text);
}

}  // namespace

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
  // The history lost with a write too large to keep is told where undo would be.
  if (!isUndoAvailable() && buffer_.historyLost())
    add(tr("Undo (the text before the last write was too large to keep)"), QKeySequence::UnknownKey,
        &TextPane::undo, false);
  else
    add(toolkitText("&Undo"), QKeySequence::Undo, &TextPane::undo, isUndoAvailable());
  add(toolkitText("&Redo"), QKeySequence::Redo, &TextPane::redo, isRedoAvailable());
  menu->addSeparator();
  add(toolkitText("Cu&t"), QKeySequence::Cut, &TextPane::cut, sel);
  add(toolkitText("&Copy"), QKeySequence::Copy, &TextPane::copy, sel);
  add(toolkitText("&Paste"), QKeySequence::Paste, &TextPane::paste, clip && clip->hasText());
  add(
      toolkitText("Delete"), QKeySequence::UnknownKey, [this] { insertText(QString()); }, sel);
  menu->addSeparator();
  add(toolkitText("Select All"), QKeySequence::SelectAll, &TextPane::selectAll, length() > 0);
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
      from = std::clamp<qsizetype>(caret_ + e->replacementStart(), 0, length());
      to = std::clamp<qsizetype>(from + e->replacementLength(), 0, length());
    }
    const ChunkLayout::Preedit composing = std::exchange(preedit_, {});
    try {
      applyEdit(from, to - from, e->commitString(), true);
    } catch (...) {
      preedit_ = composing;
      throw;
    }
  }
  preedit_.text = e->preeditString();
  preedit_.cursor = int(preedit_.text.size());
  preedit_.formats.clear();
  for (const QInputMethodEvent::Attribute& a : e->attributes()) {
    if (a.type == QInputMethodEvent::Cursor) {
      preedit_.cursor = a.start;
    } else if (a.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat f = a.value.value<QTextFormat>().toCharFormat();
      if (f.isValid()) preedit_.formats.append({a.start, a.length, f});
    }
  }
  if (!preedit_.text.isEmpty() && preedit_.formats.isEmpty()) {
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    preedit_.formats.append({0, int(preedit_.text.size()), underline});
  }
  ensureCursorVisible();
  viewport()->update();
  e->accept();
}

QVariant TextPane::inputMethodQuery(Qt::InputMethodQuery query) const {
  // The surrounding text is the caret's line, cut to a window around the caret on long lines.
  constexpr qsizetype kAround = 1024;
  const qsizetype line = buffer_.lineOf(caret_);
  const qsizetype from = std::max(buffer_.lineBegin(line), std::min(caret_, anchor_) - kAround);
  const qsizetype to = std::min(buffer_.lineEnd(line), std::max(caret_, anchor_) + kAround);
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
      return text().mid(from, to - from);
    case Qt::ImCurrentSelection:
      return selectedText();
    case Qt::ImAbsolutePosition:
      return qlonglong(caret_);
    case Qt::ImTextBeforeCursor:
      return text().mid(from, caret_ - from);
    case Qt::ImTextAfterCursor:
      return text().mid(caret_, to - caret_);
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
