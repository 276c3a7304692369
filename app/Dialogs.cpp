#include "app/Dialogs.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace zelvora {
namespace {

void showBox(QMessageBox::Icon icon, const QString& text) {
  // No owner window: the box is application-modal, and a dialog without an owner is centred on
  // the screen when it is shown.
  QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

void ShowMessageDialog(const QString& text) {
  showBox(QMessageBox::NoIcon, text);
}

void ShowErrorBox(const QString& text) {
  showBox(QMessageBox::Critical, text);
}

}  // namespace zelvora
