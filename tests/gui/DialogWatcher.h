#pragma once

// Runs an action that may open modal windows (message dialogs, error boxes, the About window)
// and reads and closes each of them from a timer while the action waits for it.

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

// `lastJob` reads the last-job line while a window is shown.
inline std::vector<SeenDialog> AcceptDialogs(const std::function<void()>& action,
                                             const std::function<QString()>& lastJob = {}) {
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
      seen.push_back(dialog);
      window->close();
    }
  });
  timer.start();
  action();
  timer.stop();
  return seen;
}
