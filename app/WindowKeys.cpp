#include "app/WindowKeys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "app/textview/TextPane.h"

namespace zelvora {
namespace {

bool opensMenu(const QKeyEvent& key) {
  return key.key() == Qt::Key_Menu ||
         (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

}  // namespace

WindowKeys::WindowKeys(QWidget& window, TextPane& upper, TextPane& lower)
    : QObject(&window), window_(window) {
  qApp->installEventFilter(this);
  for (TextPane* pane : {&upper, &lower}) {
    connect(pane, &TextPane::textChanged, this, [this] { lastWritten_ = nullptr; });
  }
  for (QLineEdit* field : window.findChildren<QLineEdit*>()) {
    connect(field, &QLineEdit::textChanged, this, [this] { lastWritten_ = nullptr; });
  }
}

void WindowKeys::commandWrote(TextPane& target) {
  lastWritten_ = &target;
}

bool WindowKeys::isOurs(QObject* watched) const {
  return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &window_;
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !isOurs(watched)) {
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  // Each key comes to the focused control and then to its parents: it is taken where it comes
  // first.
  if (watched != QApplication::focusWidget()) return false;
  if (opensMenu(*key)) {
    auto* pane = qobject_cast<TextPane*>(watched);
    if (pane == nullptr) return false;
    if (type == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    const QPoint at = pane->cursorRect().bottomLeft();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, pane->viewport()->mapToGlobal(at));
    QApplication::sendEvent(pane->viewport(), &menu);
    return true;
  }
  if (key->matches(QKeySequence::Undo) && lastWritten_ != nullptr) {
    if (type == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    TextPane* target = lastWritten_;
    lastWritten_ = nullptr;
    target->undo();
    return true;
  }
  return false;
}

}  // namespace zelvora
