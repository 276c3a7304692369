// TextPane's state: its text and the writes, edits and history steps that change it, the
// clipboard and the primary selection, focus, and what assistive technology is told.

#include "app/textview/TextPane.h"

#include <QAccessible>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <utility>

#include "app/textview/TextPaneAccessible.h"

namespace zelvora {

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
// Focus and assistive technology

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
