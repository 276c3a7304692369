#include "app/common/Dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <utility>

#include "commands/ApplicationTitle.h"

namespace zelvora {
namespace {

// The application title, which captions every message dialog and error box.
QString applicationTitle() {
  return QString::fromStdString(
      ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
}

// Modal for the whole application, with no owner window, one "OK" button unless the caller adds
// its own, and centred on the screen rather than over the window that asks for it.
class Box : public QMessageBox {
 public:
  Box(QMessageBox::Icon icon, const QString& text, bool withOk = true)
      : QMessageBox(icon, applicationTitle(), text, QMessageBox::NoButton) {
    if (withOk) addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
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

// The toolkit says why an open failed only in a warning (on standard error); the warnings of the
// call are collected here, and passed on to the handler that was in place.
QStringList* gWarnings = nullptr;
QtMessageHandler gPassOn = nullptr;

void collectWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (gWarnings != nullptr && type != QtDebugMsg && type != QtInfoMsg) gWarnings->append(message);
  if (gPassOn != nullptr) gPassOn(type, context, message);
}

bool openWithDesktop(const QUrl& address, QString& reason) {
  QStringList warnings;
  gWarnings = &warnings;
  gPassOn = qInstallMessageHandler(collectWarning);
  const bool opened = QDesktopServices::openUrl(address);
  qInstallMessageHandler(gPassOn);
  gWarnings = nullptr;
  if (!opened) reason = OpenFailureReason(warnings, address);
  return opened;
}

WebAddressOpener& currentOpener() {
  static WebAddressOpener opener = openWithDesktop;
  return opener;
}

}  // namespace

void ShowMessageDialog(const QString& text) {
  Box(QMessageBox::NoIcon, text).exec();
}

void ShowErrorBox(const QString& text) {
  Box(QMessageBox::Critical, text).exec();
}

bool AskInMessageDialog(const QString& text, const QString& yes, const QString& no) {
  Box box(QMessageBox::NoIcon, text, false);
  QPushButton* chosen = box.addButton(yes, QMessageBox::AcceptRole);
  box.setEscapeButton(box.addButton(no, QMessageBox::RejectRole));
  box.setDefaultButton(chosen);
  box.exec();
  return box.clickedButton() == chosen;
}

QString OpenFailureReason(const QStringList& warnings, const QUrl& address) {
  const QString named = address.toString();
  for (auto warning = warnings.crbegin(); warning != warnings.crend(); ++warning) {
    if (warning->contains(named)) return *warning;
  }
  return warnings.isEmpty() ? QString() : warnings.back();
}

WebAddressOpener SetWebAddressOpener(WebAddressOpener opener) {
  return std::exchange(currentOpener(), std::move(opener));
}

bool OpenWebAddress(const QUrl& address) {
  QString reason;
  if (currentOpener()(address, reason)) return true;
  reason = reason.trimmed();
  if (reason.isEmpty()) {
    reason = QCoreApplication::translate("zelvora::Dialogs",
                                         "no program to open web addresses is set up");
  }
  QString text =
      QCoreApplication::translate("zelvora::Dialogs", "The web address %1 could not be opened: %2")
          .arg(address.toString(), reason);
  if (!text.endsWith(u'.')) text += u'.';
  ShowErrorBox(text);
  return false;
}

}  // namespace zelvora
