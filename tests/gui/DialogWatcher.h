#pragma once

// Runs an action that may open modal windows (message dialogs, error boxes, the About window,
// file dialogs) and reads and closes or answers each of them from a timer while the action waits
// for it.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <vector>

struct SeenDialog {
  QString className;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QString lastJobWhileShown;
  QPoint offCentre;  // the window's centre less the screen's
  QWidget* widget = nullptr;
};

// Answers a modal dialog that is no message box, and says whether it did; a dialog it leaves is
// closed and counted as seen. It gets the dialog once the dialog is the active window, as the
// user first meets it: before that a file dialog's name field has no focus, and a name put into
// it leaves the file the dialog proposed selected, which the dialog then takes instead.
using DialogAnswer = std::function<bool(QDialog&)>;

// `lastJob` reads the last-job line while a window is shown.
inline std::vector<SeenDialog> AcceptDialogs(const std::function<void()>& action,
                                             const std::function<QString()>& lastJob = {},
                                             const DialogAnswer& answer = {}) {
  std::vector<SeenDialog> seen;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    SeenDialog dialog;
    dialog.widget = modal;
    dialog.className = QString::fromLatin1(modal->metaObject()->className());
    dialog.title = modal->windowTitle();
    if (lastJob) dialog.lastJobWhileShown = lastJob();
    dialog.offCentre =
        modal->frameGeometry().center() - modal->screen()->availableGeometry().center();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      dialog.text = box->text();
      dialog.icon = box->icon();
      for (QAbstractButton* button : box->buttons()) dialog.buttons << button->text();
      seen.push_back(dialog);
      box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok)->click()
                                              : box->reject();
    } else if (auto* window = qobject_cast<QDialog*>(modal)) {
      if (answer) {
        if (!window->isActiveWindow()) return;
        if (answer(*window)) return;
      }
      seen.push_back(dialog);
      window->close();
    }
  });
  timer.start();
  action();
  timer.stop();
  return seen;
}
