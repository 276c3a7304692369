#include "app/AccessibleFrames.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QList>
#include <QString>
#include <QWidget>

namespace zelvora {
namespace {

// A group frame as assistive tools see it: its caption as its name, and only the children it
// shows (the decode group's hidden Reserved button is no part of the window).
class FrameAccessible : public QAccessibleWidget {
 public:
  explicit FrameAccessible(QGroupBox* frame) : QAccessibleWidget(frame, QAccessible::Grouping) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return static_cast<const QGroupBox*>(widget())->title();
    return QAccessibleWidget::text(kind);
  }
  int childCount() const override { return static_cast<int>(shown().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = shown();
    return index >= 0 && index < children.size()
               ? QAccessible::queryAccessibleInterface(children[index])
               : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr || !child->object()->isWidgetType()) return -1;
    return static_cast<int>(shown().indexOf(static_cast<QWidget*>(child->object())));
  }

 private:
  QList<QWidget*> shown() const {
    QList<QWidget*> children;
    for (QObject* object : widget()->children()) {
      if (!object->isWidgetType()) continue;
      auto* child = static_cast<QWidget*>(object);
      if (!child->isWindow() && !child->isHidden()) children.append(child);
    }
    return children;
  }
};

QAccessibleInterface* accessibleFrame(const QString& className, QObject* object) {
  if (className == QLatin1String("QGroupBox")) {
    if (auto* frame = qobject_cast<QGroupBox*>(object)) return new FrameAccessible(frame);
  }
  // The main window is a frame of the desktop (a plain widget would be a filler), named by its
  // caption.
  if (className == QLatin1String("zelvora::TForm1")) {
    if (auto* form = qobject_cast<QWidget*>(object)) {
      return new QAccessibleWidget(form, QAccessible::Window);
    }
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleFrames() {
  static const bool installed = (QAccessible::installFactory(accessibleFrame), true);
  (void)installed;
}

}  // namespace zelvora
