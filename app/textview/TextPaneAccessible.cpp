#include "app/textview/TextPaneAccessible.h"

#include <QAccessibleWidget>
#include <QScrollBar>

#include "app/textview/PaneCharacters.h"
#include "app/textview/TextPane.h"

namespace zelvora {

namespace {

class TextPaneAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit TextPaneAccessible(TextPane* pane)
      : QAccessibleWidget(pane, QAccessible::EditableText) {}

  TextPane* pane() const { return static_cast<TextPane*>(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return pane()->text();
    return QAccessibleWidget::text(t);
  }
  void setText(QAccessible::Text t, const QString& text) override {
    if (t == QAccessible::Value) pane()->setText(text);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // Text interface. Assistive technology counts in characters, the pane in bytes.
  qsizetype at(int offset) const { return pane()->positionOfCharacter(offset); }
  int offsetOf(qsizetype position) const { return int(pane()->characterOffset(position)); }

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index == 0 && pane()->hasSelection()) {
      *start = offsetOf(pane()->selectionStart());
      *end = offsetOf(pane()->selectionEnd());
    }
  }
  int selectionCount() const override { return pane()->hasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { pane()->setSelection(at(start), at(end)); }
  void removeSelection(int index) override {
    if (index == 0) pane()->setCursorPosition(pane()->cursorPosition());
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) pane()->setSelection(at(start), at(end));
  }
  int cursorPosition() const override { return offsetOf(pane()->cursorPosition()); }
  void setCursorPosition(int position) override { pane()->setCursorPosition(at(position)); }
  QString text(int start, int end) const override {
    const qsizetype from = at(start);
    return TextOfBytes(pane()->bytes().substr(size_t(from), size_t(at(end) - from)));
  }
  int characterCount() const override { return offsetOf(pane()->length()); }
  QRect characterRect(int offset) const override {
    const qsizetype position = at(offset);
    const QRect a = pane()->cursorRect(position);
    const QRect b = pane()->cursorRect(pane()->nextCharacter(position));
    QRect r(a.topLeft(), QSize(b.top() == a.top() ? std::max(1, b.x() - a.x()) : 1, a.height()));
    return r.translated(pane()->viewport()->mapToGlobal(QPoint(0, 0)));
  }
  int offsetAtPoint(const QPoint& point) const override {
    return offsetOf(pane()->positionAt(pane()->viewport()->mapFromGlobal(point)));
  }
  void scrollToSubstring(int start, int) override {
    pane()->setCursorPosition(at(start));
    pane()->ensureCursorVisible();
  }
  QString attributes(int offset, int* start, int* end) const override {
    *start = offset;
    *end = offset;
    return QString();
  }

  // Editable text interface.
  void deleteText(int start, int end) override { replaceText(start, end, QString()); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override {
    pane()->setSelection(at(start), at(end));
    pane()->insertText(text);
  }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (className == QLatin1String(TextPane::staticMetaObject.className()) && object &&
      object->isWidgetType())
    return new TextPaneAccessible(static_cast<TextPane*>(object));
  return nullptr;
}

}  // namespace

void InstallTextPaneAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}

}  // namespace zelvora
