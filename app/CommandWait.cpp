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
#include <system_error>
#include <thread>

#include "app/BusyCursor.h"
#include "app/LargeBlocks.h"
#include "codecs/Progress.h"
#include "commands/ApplicationTitle.h"

namespace zelvora {
namespace {

// A transformation that ends within this time is waited for without running the event loop: the
// window is not painted meanwhile, which is too short to see.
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
    label_ = new QLabel(QStringLiteral("Running: %1").arg(caption), this);
    label_->setObjectName(QStringLiteral("progressLabel"));
    label_->setTextFormat(Qt::PlainText);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setRange(0, 0);  // busy until the work first reports
    bar_->setMinimumWidth(260);
    button_ = new QPushButton(QStringLiteral("Cancel"), this);
    button_->setObjectName(QStringLiteral("btnCancel"));
    button_->setAutoDefault(true);
    button_->setDefault(true);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addWidget(button_, 0, Qt::AlignRight);
    connect(button_, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
  }

  void showProgress(int permille) {
    if (permille < 0) return;
    if (bar_->maximum() != 1000) bar_->setRange(0, 1000);
    bar_->setValue(permille);
  }

  // Escape, the Cancel button and the close box all end up here.
  void reject() override {
    if (!cancelling_) {
      cancelling_ = true;
      label_->setText(QStringLiteral("Cancelling..."));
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

void TransformationWait::cancel() {
  if (cancel_) cancel_();
}

void TransformationWait::run(const QString& caption, const std::function<void()>& work) {
  Shared shared;
  // Told by the worker when it has ended; outlives the worker, so that its message is either
  // delivered or dropped with it.
  QEventLoop loop;
  const auto body = [&] {
    runBody(shared, work);
    {
      std::lock_guard lock(shared.mutex);
      shared.finished = true;
    }
    shared.ended.notify_all();
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  };
  std::thread worker;
  try {
    worker = std::thread(body);
  } catch (const std::system_error&) {
    runBody(shared, work);
    if (shared.error) std::rethrow_exception(shared.error);
    return;
  }
  cancel_ = [&shared] { shared.cancelled.store(true, std::memory_order_relaxed); };
  // Whatever happens here, the worker has ended before this function returns.
  struct Join {
    std::thread& worker;
    Shared& shared;
    std::function<void()>& cancel;
    ~Join() {
      if (worker.joinable()) {
        std::unique_lock lock(shared.mutex);
        if (!shared.finished) shared.cancelled.store(true, std::memory_order_relaxed);
        lock.unlock();
        worker.join();
      }
      cancel = nullptr;
    }
  } join{worker, shared, cancel_};

  QElapsedTimer clock;
  clock.start();
  bool finished;
  {
    std::unique_lock lock(shared.mutex);
    finished = shared.ended.wait_for(lock, kQuietWait, [&] { return shared.finished; });
  }
  if (!finished) {
    std::unique_ptr<ProgressDialog> dialog;
    std::unique_ptr<BusyCursor::Interactive> cursor;
    QTimer show;
    show.setSingleShot(true);
    show.setTimerType(Qt::PreciseTimer);
    QObject::connect(&show, &QTimer::timeout, [&] {
      dialog = std::make_unique<ProgressDialog>(&window_, caption, [this] { cancel(); });
      dialog->showProgress(shared.permille.load(std::memory_order_relaxed));
      dialog->show();
      cursor = std::make_unique<BusyCursor::Interactive>();
    });
    show.start(std::max<qint64>(0, kDialogDelay.count() - clock.elapsed()));
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (dialog) dialog->showProgress(shared.permille.load(std::memory_order_relaxed));
    });
    tick.start(kTick);
    // Ends when the worker says so, or early when the application is told to quit.
    loop.exec();
  }
  {
    std::unique_lock lock(shared.mutex);
    if (!shared.finished) shared.cancelled.store(true, std::memory_order_relaxed);
  }
  worker.join();
  if (shared.cancelled.load(std::memory_order_relaxed)) throw Cancelled();
  if (shared.error) std::rethrow_exception(shared.error);
}

}  // namespace zelvora
