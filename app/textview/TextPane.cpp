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

#include "app/textview/PaneCharacters.h"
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
      const QString text = TextOfBytes(pane_->bytesBetween(begin_, end_));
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
    if (pane_ && mimeType == u"text/plain") return TextOfBytes(pane_->bytesBetween(begin_, end_));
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

// Every text the user puts in comes here: filtered, made the code page's bytes with CR LF breaks,
// replacing [position, position + length), recorded for undo. All or nothing.
void TextPane::applyEdit(qsizetype position, qsizetype length, QString rawText, bool typing,
                         bool filter) {
  const bool filtered = filter && inputFilter_ && !rawText.isEmpty();
  TextContent content =
      ContentFromUtf16(filtered ? inputFilter_(std::move(rawText)) : std::move(rawText));
  applyBytes(position, length, std::move(content.text), std::move(content.lineStarts), typing);
}

// Bytes of the pane's own (CR LF breaks, `lineStarts` theirs) in place of
// [position, position + length).
void TextPane::applyBytes(qsizetype position, qsizetype length, std::string bytes,
                          std::vector<qsizetype> lineStarts, bool typing) {
  if (length == 0 && bytes.empty()) return;
  keepOfferedText();
  const qsizetype inserted = qsizetype(bytes.size());
  buffer_.edit(position, length, std::move(bytes), typing, {anchor_, caret_}, followLayout_,
               std::move(lineStarts));
  // Where the new bytes end a character ends, unless a byte before them that began no character
  // begins one with them: then after that character.
  const qsizetype end = position + inserted;
  caret_ = anchor_ = end > 0 && end < buffer_.size() ? nextCharacter(previousCharacter(end)) : end;
  afterEdit();
  restartBlink();
}

std::string TextPane::bytesBetween(qsizetype begin, qsizetype end) const {
  return std::string(bytes().substr(size_t(begin), size_t(end - begin)));
}

QString TextPane::text() const {
  return TextOfBytes(bytes());
}

void TextPane::afterEdit() {
  goalX_ = -1;
  updateScrollBars();
  ensureCursorVisible();
  announceTextChange();
}

TextPane::Cursor TextPane::textCursor() const {
  Cursor c;
  c.caret_ = characterOffset(caret_);
  c.anchor_ = characterOffset(anchor_);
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
  unchanged_ = keepIfEqual && content.text == pane_->bytes();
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
  ChunkLayout::Geometry geometry = layout_.measure(content.text, content.lineStarts, content.ascii);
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
  return TextOfBytes(
      bytes().substr(size_t(selectionStart()), size_t(selectionEnd() - selectionStart())));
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
void TextPane::insertAt(qsizetype position, const QMimeData& data) {
  const qsizetype caret = caret_, anchor = anchor_;
  caret_ = anchor_ = position;
  try {
    insertFromMimeData(&data);
  } catch (...) {
    caret_ = caret;
    anchor_ = anchor;
    throw;
  }
}

namespace {

const QString kUtf8Text = QStringLiteral("text/plain;charset=utf-8");

}  // namespace

// Text that comes as UTF-8 (what another program's paste hands over) is read from its bytes, so
// that a large paste is never held as UTF-16 as well; unless a filter must see it.
void TextPane::insertFromMimeData(const QMimeData* data) {
  if (data == nullptr || !data->hasText()) return;
  if (!inputFilter_ && data->hasFormat(kUtf8Text)) {
    TextContent content = [&] {
      const QByteArray utf8 = data->data(kUtf8Text);
      return ContentFromUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    }();
    applyBytes(selectionStart(), selectionEnd() - selectionStart(), std::move(content.text),
               std::move(content.lineStarts), false);
    return;
  }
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
    from = word ? wordLeft(caret_) : previousCharacter(caret_);
  } else {
    if (caret_ == length()) return;
    to = word ? wordRight(caret_) : nextCharacter(caret_);
  }
  applyBytes(from, to - from, std::string(), {0}, false);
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
  QAccessibleTextCursorEvent cursor(this,
                                    int(std::min<qsizetype>(characterOffset(caret_), INT_MAX)));
  QAccessible::updateAccessibility(&cursor);
}

}  // namespace zelvora
