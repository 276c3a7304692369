#pragma once

// What the main window does while a command runs. The command's flow stays on the GUI thread
// (checks, read, transformation, write, last-job line, one after the other); only the
// transformation runs on a worker thread, and the GUI thread waits for it in a local event loop
// that keeps the windows painted. Input aimed at the main window meanwhile is dropped, never
// replayed after the command. A transformation that lasts longer than kDialogDelay shows a small
// progress dialog whose Cancel button (or Escape, or its close box) ends it: the routine's next
// progress report throws Cancelled, and the command changes nothing.

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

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

class TransformationWait {
 public:
  // How long a transformation runs before its progress dialog shows.
  static constexpr std::chrono::milliseconds kDialogDelay{500};

  // The progress dialog is shown over `window`.
  explicit TransformationWait(QWidget& window) : window_(window) {}
  TransformationWait(const TransformationWait&) = delete;
  TransformationWait& operator=(const TransformationWait&) = delete;

  // Runs `work` on a worker thread and returns when it has ended, or rethrows on this thread what
  // it threw. Throws Cancelled once the user has cancelled, even when the work ended regardless.
  // `caption` names the command in the progress dialog. Returns only after the worker has
  // ended, also when the application's event loop is told to quit meanwhile (the work is then
  // cancelled). When no thread can be started, the work runs on this thread.
  void run(const QString& caption, const std::function<void()>& work);

  // True while run() waits for a worker.
  bool running() const { return cancel_ != nullptr; }

  // Asks the running work to end, as the Cancel button does. Does nothing when none runs.
  void cancel();

 private:
  QWidget& window_;
  std::function<void()> cancel_;
};

}  // namespace zelvora
