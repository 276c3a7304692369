#include "app/Dialogs.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QScreen>

#include "app/commands/ApplicationTitle.h"

namespace zelvora {
namespace {

// The application title, which captions every message dialog and error box.
QString applicationTitle() {
  return QString::fromStdString(
      ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
}

// Modal for the whole application, with no owner window, one "OK" button, and centred on the
// screen rather than over the window that asks for it.
class Box : public QMessageBox {
 public:
  Box(QMessageBox::Icon icon, const QString& text)
      : QMessageBox(icon, applicationTitle(), text, QMessageBox::NoButton) {
    addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    setTextFormat(Qt::PlainText);
    setWindowModality(Qt::ApplicationModal);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // gives the box its final size
    if (const QScreen* s = screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(s->availableGeometry().center());
      move(frame.topLeft());
    }
  }
};

}  // namespace

void ShowMessageDialog(const QString& text) {
  Box(QMessageBox::NoIcon, text).exec();
}

void ShowErrorBox(const QString& text) {
  Box(QMessageBox::Critical, text).exec();
}

}  // namespace zelvora
