// TextPane: the mouse (selecting, auto-scroll, the middle-click paste), the caret's blink and
// the context menu.

#include "app/textview/TextPane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>

namespace zelvora {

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
// Context menu

namespace {

// The standard items of a text's menu in the words of the toolkit's own text widgets, which its
// translations carry into every language.
QString toolkitText(const char* text) {
  static const char* const kToolkitContext = "QWidgetTextControl";
  return QCoreApplication::translate(kToolkitContext, text);
}

// From this size on, the Undo item tells how much memory the history holds.
constexpr std::size_t kShownHistoryBytes = std::size_t{1} << 20;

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
  else if (const std::size_t held = buffer_.historyBytes(); held >= kShownHistoryBytes)
    add(tr("&Undo (its history holds %1)").arg(locale().formattedDataSize(qint64(held))),
        QKeySequence::Undo, &TextPane::undo, isUndoAvailable());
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

}  // namespace zelvora
