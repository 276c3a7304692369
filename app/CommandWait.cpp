#include "app/CommandWait.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "app/BusyCursor.h"
#include "app/PrefaultLargeBlocks.h"
#include "codecs/Progress.h"
#include "commands/ApplicationTitle.h"

namespace zelvora {
namespace {

// A command whose phases end within this time of its click is waited for without running the
// event loop: the window is not painted meanwhile, which is too short to see. Later phases run
// the event loop at once, so that the phases' waits do not add up to a longer stall.
constexpr std::chrono::milliseconds kQuietWait{50};
// How often the progress dialog reads the work's progress.
constexpr std::chrono::milliseconds kTick{100};

bool isInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
      return true;
    default:
      return false;
  }
}

// What the worker and the GUI thread share.
struct Shared {
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;  // under mutex
  std::atomic<bool> cancelled{false};
  std::atomic<int> permille{-1};  // -1 until the work first reports
  std::exception_ptr error;
};

class Listener : public ProgressListener {
 public:
  explicit Listener(Shared& shared) : shared_(shared) {}
  void progressed(std::size_t done, std::size_t total) override {
    if (shared_.cancelled.load(std::memory_order_relaxed)) throw Cancelled();
    if (total > 0) {
      const double part = static_cast<double>(std::min(done, total)) / static_cast<double>(total);
      shared_.permille.store(static_cast<int>(part * 1000.0), std::memory_order_relaxed);
    }
  }

 private:
  Shared& shared_;
};

void runBody(Shared& shared, const std::function<void()>& work) {
  Listener listener(shared);
  ScopedProgressListener scope(listener);
  PrefaultLargeBlocks prefault;
  try {
    work();
  } catch (...) {
    shared.error = std::current_exception();
  }
}

class ProgressDialog : public QDialog {
 public:
  ProgressDialog(QWidget* owner, const QString& caption, std::function<void()> onCancel)
      : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
        onCancel_(std::move(onCancel)) {
    setObjectName(QStringLiteral("progressDialog"));
    setWindowTitle(QString::fromStdString(
        ApplicationTitle(QCoreApplication::applicationFilePath().toStdString())));
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(
        QCoreApplication::translate("zelvora::CommandWait", "Running: %1").arg(caption), this);
    label_->setObjectName(QStringLiteral("progressLabel"));
    label_->setTextFormat(Qt::PlainText);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setAccessibleName(
        QCoreApplication::translate("zelvora::CommandWait", "Progress of %1").arg(caption));
    bar_->setRange(0, 0);  // busy until the work first reports
    bar_->setMinimumWidth(260);
    button_ = new QPushButton(QCoreApplication::translate("zelvora::CommandWait", "Cancel"), this);
    button_->setObjectName(QStringLiteral("btnCancel"));
    button_->setAutoDefault(true);
    button_->setDefault(true);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addWidget(button_, 0, Qt::AlignRight);
    connect(button_, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
  }

  // How far the work has come, in thousandths; -1: it tells nothing, the bar only shows that it
  // runs.
  void showProgress(int permille) {
    if (permille < 0) {
      if (bar_->maximum() != 0) bar_->setRange(0, 0);
      return;
    }
    if (bar_->maximum() != 1000) bar_->setRange(0, 1000);
    bar_->setValue(permille);
  }

  // Escape, the Cancel button and the close box all end up here.
  void reject() override {
    if (!cancelling_) {
      cancelling_ = true;
      label_->setText(QCoreApplication::translate("zelvora::CommandWait", "Cancelling..."));
      button_->setEnabled(false);
      onCancel_();
    }
  }

 private:
  std::function<void()> onCancel_;
  QLabel* label_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* button_ = nullptr;
  bool cancelling_ = false;
};

}  // namespace

InputBlock::InputBlock(QWidget& window) : window_(window) {
  QCoreApplication::instance()->installEventFilter(this);
}

InputBlock::~InputBlock() {
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlock::eventFilter(QObject* watched, QEvent* event) {
  if (!isInput(event->type())) return false;
  if (watched->isWidgetType()) return static_cast<QWidget*>(watched)->window() == &window_;
  if (watched->isWindowType()) return watched == window_.windowHandle();
  return false;
}

class CommandWait::Dialog : public ProgressDialog {
 public:
  using ProgressDialog::ProgressDialog;
};

CommandWait::CommandWait(QWidget& window) : window_(window) {}

CommandWait::~CommandWait() = default;

void CommandWait::begin(const QString& caption) {
  caption_ = caption;
  running_ = true;
  cancelled_ = false;
  startedAt_ = std::chrono::steady_clock::now();
}

void CommandWait::end() {
  hideDialog();
  running_ = false;
}

void CommandWait::hideDialog() {
  cursor_.reset();
  dialog_.reset();
}

void CommandWait::cancel() {
  if (!running_) return;
  cancelled_ = true;
  if (cancelWork_) cancelWork_();
}

void CommandWait::showDialog() {
  if (dialog_) return;
  dialog_ = std::make_unique<Dialog>(&window_, caption_, [this] { cancel(); });
  dialog_->showProgress(progress_ ? progress_() : -1);
  dialog_->show();
  cursor_ = std::make_unique<BusyCursor::Interactive>();
}

// The work on a thread of its own, and what the GUI thread learns of it: whether it has ended,
// how far it has come, what it threw. Whatever happens, the thread has ended when this goes.
class CommandWait::Worker {
 public:
  // Starts the work, which must outlive this; raises std::system_error when no thread can be
  // started.
  explicit Worker(const std::function<void()>& work)
      : thread_([this, &work] {
          runBody(shared_, work);
          {
            std::lock_guard lock(shared_.mutex);
            shared_.finished = true;
          }
          shared_.ended.notify_all();
          QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection);
        }) {}
  ~Worker() { stop(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Waits up to `time` without running the event loop; true when the work has ended.
  bool waitQuietly(std::chrono::milliseconds time) {
    std::unique_lock lock(shared_.mutex);
    return shared_.ended.wait_for(lock, time, [&] { return shared_.finished; });
  }
  // Runs the event loop until the work has ended, or early when the application is told to quit.
  void waitInEventLoop() { loop_.exec(); }

  // Asks the work to end: its next progress report throws Cancelled.
  void cancel() { shared_.cancelled.store(true, std::memory_order_relaxed); }
  // How far the work has come, in thousandths; -1 while it has told nothing.
  int permille() const { return shared_.permille.load(std::memory_order_relaxed); }

  // Cancels the work if it has not ended, and waits for its thread to end.
  void stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(shared_.mutex);
      if (!shared_.finished) cancel();
    }
    thread_.join();
  }
  bool wasCancelled() const { return shared_.cancelled.load(std::memory_order_relaxed); }
  // Rethrows on this thread what the work threw, if anything.
  void rethrowError() const {
    if (shared_.error) std::rethrow_exception(shared_.error);
  }

 private:
  Shared shared_;
  // Told by the thread when the work has ended; outlives the thread, so that its message is
  // either delivered or dropped with it.
  QEventLoop loop_;
  std::thread thread_;  // the last member: it starts once the others are made
};

std::chrono::milliseconds CommandWait::leftOf(std::chrono::milliseconds span) const {
  // Rounded up: a wait of whole milliseconds never ends before the span does.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(startedAt_ + span -
                                                                 std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

void CommandWait::run(const std::function<void()>& work, bool reportsProgress) {
  // Work outside a command has a command of its own.
  const bool ownCommand = !running_;
  if (ownCommand) begin(caption_);
  struct EndOwn {
    CommandWait& wait;
    bool own;
    ~EndOwn() {
      if (own) wait.end();
    }
  } endOwn{*this, ownCommand};
  if (cancelled_) throw Cancelled();

  std::optional<Worker> worker;
  try {
    worker.emplace(work);
  } catch (const std::system_error&) {
    Shared shared;
    runBody(shared, work);
    if (shared.error) std::rethrow_exception(shared.error);
    return;
  }
  watch(&*worker, reportsProgress);
  struct Unwatch {
    CommandWait& wait;
    ~Unwatch() { wait.watch(nullptr, false); }
  } unwatch{*this};

  if (!worker->waitQuietly(leftOf(kQuietWait))) waitShowingProgress(*worker);
  worker->stop();
  if (worker->wasCancelled()) {
    cancelled_ = true;
    throw Cancelled();
  }
  worker->rethrowError();
}

void CommandWait::watch(Worker* worker, bool reportsProgress) {
  if (worker == nullptr) {
    cancelWork_ = nullptr;
    progress_ = nullptr;
    return;
  }
  cancelWork_ = [worker] { worker->cancel(); };
  progress_ = [worker, reportsProgress] { return reportsProgress ? worker->permille() : -1; };
  if (dialog_) dialog_->showProgress(progress_());
}

void CommandWait::waitShowingProgress(Worker& worker) {
  QTimer show;
  show.setSingleShot(true);
  show.setTimerType(Qt::PreciseTimer);
  QObject::connect(&show, &QTimer::timeout, [this] { showDialog(); });
  if (!dialog_) show.start(leftOf(kDialogDelay));
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (dialog_) dialog_->showProgress(progress_());
  });
  tick.start(kTick);
  worker.waitInEventLoop();
}

}  // namespace zelvora
