#pragma once

// What the main window does while a command runs. The command's flow stays on the GUI thread
// (checks, read, transformation, write, last-job line, one after the other); the long parts of
// its phases (reading the source pane, the transformation, building the result's text) run on a
// worker thread, and the GUI thread waits for each in a local event loop that keeps the windows
// painted. Input aimed at the main window meanwhile is dropped, never replayed after the
// command. A command that lasts longer than kDialogDelay from its click, whichever phase runs
// then, shows a small progress dialog until it ends; its Cancel button (or Escape, or its close
// box) ends it: the work's next progress report throws Cancelled, and the command changes
// nothing.

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "app/BusyCursor.h"

class QWidget;

namespace zelvora {

// Drops the input events aimed at one window (mouse, wheel, keys, shortcuts, context menus,
// input-method text, touch, tablet, drag and drop) for as long as it lives. When it ends, the
// events that arrived for the window meanwhile and still wait in the queue are delivered, and so
// dropped, first.
class InputBlock : public QObject {
 public:
  explicit InputBlock(QWidget& window);
  ~InputBlock() override;
  InputBlock(const InputBlock&) = delete;
  InputBlock& operator=(const InputBlock&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
};

class CommandWait {
 public:
  // How long after its click a command shows its progress dialog.
  static constexpr std::chrono::milliseconds kDialogDelay{500};

  // The progress dialog is shown over `window`.
  explicit CommandWait(QWidget& window);
  ~CommandWait();
  CommandWait(const CommandWait&) = delete;
  CommandWait& operator=(const CommandWait&) = delete;

  // A command starts (its click): the dialog's delay counts from here, and `caption` names the
  // command in it.
  void begin(const QString& caption);
  // The command has ended: its dialog goes. Also when no command runs.
  void end();
  // The command is about to speak to the user (a message, the error box): its dialog goes, and
  // comes back only if work runs again after the delay.
  void hideDialog();

  // Runs `work` on a worker thread and returns when it has ended, or rethrows on this thread what
  // it threw. Throws Cancelled once the user has cancelled during this command, even when the
  // work ended regardless. `reportsProgress`: the work's progress reports move the dialog's bar
  // (a transformation's); else the bar only shows that something runs. Returns only after the
  // worker has ended, also when the application's event loop is told to quit meanwhile (the work
  // is then cancelled). When no thread can be started, the work runs on this thread.
  void run(const std::function<void()>& work, bool reportsProgress = true);

  // True between begin() and end().
  bool running() const { return running_; }

  // Asks the running command to end, as the Cancel button does. Does nothing when none runs.
  void cancel();

 private:
  class Dialog;
  class Worker;
  void showDialog();
  // The Cancel button and the dialog's bar follow the running work, or nothing (nullptr).
  void watch(Worker* worker, bool reportsProgress);
  // Waits for the work with the event loop running: the dialog shows from the delay on, and its
  // bar follows the work's progress.
  void waitShowingProgress(Worker& worker);
  // What is left of `span` from begin() on, none once it has passed.
  std::chrono::milliseconds leftOf(std::chrono::milliseconds span) const;

  QWidget& window_;
  QString caption_;
  bool running_ = false;
  bool cancelled_ = false;
  std::chrono::steady_clock::time_point startedAt_;  // the click
  std::function<void()> cancelWork_;
  std::unique_ptr<Dialog> dialog_;
  std::unique_ptr<BusyCursor::Interactive> cursor_;
  std::function<int()> progress_;  // the running work's progress, -1 while it has told none
};

}  // namespace zelvora
