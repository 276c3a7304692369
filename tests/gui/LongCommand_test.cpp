// A command that takes its time, in the real main window offscreen: its progress dialog shows
// only after the delay and cancels the command without changing anything; clicks and keys aimed
// at the window meanwhile are dropped, never run after it; the window paints meanwhile; an error
// raised on the worker thread reaches the error box; closing the window cancels the command.
//
// The slow commands are rows of the table's shape run through TForm1::runCommand, whose
// transformation reports progress and sleeps between steps.

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "app/Application.h"
#include "app/CommandWait.h"
#include "app/Main.h"
#include "app/about/About.h"
#include "app/textview/TextPane.h"
#include "codecs/Error.h"
#include "codecs/Progress.h"
#include "tests/gui/DialogWatcher.h"
#include "tests/gui/WindowFixture.h"

using namespace zelvora;
using namespace std::chrono_literals;

namespace {

// How the slow rows behave; set by each test before it runs one.
std::atomic<int> gSteps{0};              // steps of the transformation
std::atomic<int> gStepMilliseconds{20};  // each step's sleep
std::atomic<int> gStepsDone{0};          // steps that ran to their end
enum class Ending { result, error, outOfMemory };
std::atomic<Ending> gEnding{Ending::result};
// Input that the transformation posts to the window from its thread before it ends, as events
// that a window system queues while the window is busy.
std::function<void()> gPostInput;

std::string slowTransform(std::string_view, CommandEnvironment&) {
  const int steps = gSteps;
  for (int step = 0; step < steps; ++step) {
    ReportProgress(static_cast<std::size_t>(step), static_cast<std::size_t>(steps));
    std::this_thread::sleep_for(std::chrono::milliseconds(gStepMilliseconds.load()));
    ++gStepsDone;
  }
  ReportProgress(static_cast<std::size_t>(steps), static_cast<std::size_t>(steps));
  if (gPostInput) gPostInput();
  switch (gEnding.load()) {
    case Ending::error:
      throw Error("Slow: it broke");
    case Ending::outOfMemory:
      throw std::bad_alloc();
    case Ending::result:
      break;
  }
  return "slow result";
}

const Command kSlowRow{
    .name = "",
    .button = "",
    .caption = "slow row",
    .source = Pane::encode,
    .emptyCheck = true,
    .checks = {},
    .action = Action::transform,
    .transform = slowTransform,
    .target = Pane::decode,
    .message = "",
    .lastJob = "slow job",
};

// Posts a left click (press and release) at the middle of the widget, from any thread.
void postClick(QWidget* widget) {
  const QPointF middle = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(middle);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QCoreApplication::postEvent(
        widget, new QMouseEvent(type, middle, global, Qt::LeftButton, held, Qt::NoModifier));
  }
}

void postKeys(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    const int key = c.toUpper().unicode();
    QCoreApplication::postEvent(widget,
                                new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
    QCoreApplication::postEvent(widget,
                                new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
  }
}

// Calls `action` every 5 ms while it lives, from the event loop.
class Every {
 public:
  explicit Every(std::function<void()> action) {
    QObject::connect(&timer_, &QTimer::timeout, std::move(action));
    timer_.start(5);
  }

 private:
  QTimer timer_;
};

}  // namespace

class LongCommandTest : public QObject, WindowFixture {
  Q_OBJECT

 private:
  QDialog* progress() { return form_->findChild<QDialog*>(QStringLiteral("progressDialog")); }
  bool progressShown() { return progress() != nullptr && progress()->isVisible(); }

  void runSlow(int steps, int stepMilliseconds = 20) {
    gSteps = steps;
    gStepMilliseconds = stepMilliseconds;
    gStepsDone = 0;
    form_->runCommand(kSlowRow);
  }

 private Q_SLOTS:
  void init() {
    gEnding = Ending::result;
    gPostInput = nullptr;
    QVERIFY(openWindows());
    upper()->setPlainText("source");
    lower()->setPlainText("keep me");
  }

  void cleanup() {
    gPostInput = nullptr;
    closeWindows();
  }

  // The dialog comes no sooner than the delay, names the command (its progress bar too, for
  // assistive tools), shows how far it has come, and goes with the command; the wait cursor gives
  // way to the busy one while it offers its button, and no cursor is left behind.
  void progressShowsAfterTheDelay() {
    QElapsedTimer clock;
    qint64 firstSeen = -1;
    int mostShown = -1;
    QString label, barName;
    Qt::CursorShape cursorBefore = Qt::ArrowCursor, cursorWith = Qt::ArrowCursor;
    Every watch([&] {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      if (!progressShown()) {
        if (cursor != nullptr && firstSeen < 0) cursorBefore = cursor->shape();
        return;
      }
      if (firstSeen < 0) firstSeen = clock.elapsed();
      if (cursor != nullptr) cursorWith = cursor->shape();
      label = progress()->findChild<QLabel*>("progressLabel")->text();
      auto* bar = progress()->findChild<QProgressBar*>("progressBar");
      mostShown = std::max(mostShown, bar->value());
      barName = QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name);
    });
    clock.start();
    runSlow(70);  // 1.4 s
    QVERIFY2(firstSeen >= CommandWait::kDialogDelay.count(),
             qPrintable(QString::number(firstSeen)));
    QVERIFY(label.contains("slow row"));
    QVERIFY2(barName.contains("slow row"), qPrintable(barName));
    QVERIFY2(mostShown > 300, qPrintable(QString::number(mostShown)));  // of 1000
    QCOMPARE(cursorBefore, Qt::WaitCursor);
    QCOMPARE(cursorWith, Qt::BusyCursor);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    QVERIFY(!progressShown());
    QCOMPARE(lower()->toPlainText(), QString("slow result"));
    QCOMPARE(lastJob(), QString("slow job"));
  }

  // A command's phases share one dialog: its delay counts from the click (begin), whichever phase
  // runs then, also one that ran on the GUI thread; once shown it stays between the phases, and
  // goes at the end.
  void oneDialogAcrossThePhases() {
    CommandWait wait(*form_);
    QElapsedTimer clock;
    qint64 firstSeen = -1;
    Every watch([&] {
      if (firstSeen < 0 && progressShown()) firstSeen = clock.elapsed();
    });
    clock.start();
    wait.begin("phases");
    QTest::qSleep(350);  // a phase on the GUI thread
    wait.run([] { std::this_thread::sleep_for(350ms); }, false);
    QVERIFY2(firstSeen >= CommandWait::kDialogDelay.count(),
             qPrintable(QString::number(firstSeen)));
    QVERIFY(progressShown());  // between two phases
    wait.run([] { std::this_thread::sleep_for(100ms); });
    QVERIFY(progressShown());
    wait.end();
    QVERIFY(!progressShown());
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
  }

  // A cancel ends the phase that runs and every later one of the command, whose work does not
  // even start; the next command runs again.
  void aCancelEndsEveryLaterPhase() {
    CommandWait wait(*form_);
    Every cancel([&] {
      if (progressShown())
        QTest::mouseClick(progress()->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    const auto slowPhase = [] {
      for (int step = 0; step < 200; ++step) {
        ReportProgress(std::size_t(step), 200);
        std::this_thread::sleep_for(10ms);
      }
    };
    bool laterRan = false;
    wait.begin("cancelled");
    QVERIFY_THROWS_EXCEPTION(Cancelled, wait.run(slowPhase));
    QVERIFY_THROWS_EXCEPTION(Cancelled, wait.run([&] { laterRan = true; }, false));
    wait.end();
    QVERIFY(!laterRan);
    wait.begin("the next");
    wait.run([&] { laterRan = true; });
    wait.end();
    QVERIFY(laterRan);
  }

  // A command shorter than the delay never shows the dialog.
  void shortCommandShowsNoDialog() {
    bool seen = false;
    Every watch([&] { seen = seen || progressShown(); });
    runSlow(10);  // 0.2 s
    QVERIFY(!seen);
    QCOMPARE(lower()->toPlainText(), QString("slow result"));
  }

  // However it is cancelled, the command stops at its next progress report and changes nothing:
  // panes, caret, selection and last-job line stay, no message is shown, and the window goes on.
  void cancelChangesNothing_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel clicked") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("Enter on the focused Cancel button") << 2;
    QTest::newRow("the dialog's close box") << 3;
  }
  void cancelChangesNothing() {
    QFETCH(int, how);
    TextPane::Cursor cursor = lower()->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    lower()->setTextCursor(cursor);
    bool cancelled = false;
    Every cancel([&] {
      if (cancelled || !progressShown()) return;
      cancelled = true;
      auto* button = progress()->findChild<QPushButton*>("btnCancel");
      switch (how) {
        case 0:
          QTest::mouseClick(button, Qt::LeftButton);
          break;
        case 1:
          QTest::keyClick(progress(), Qt::Key_Escape);
          break;
        case 2:
          button->setFocus();
          QTest::keyClick(button, Qt::Key_Return);
          break;
        default:
          progress()->close();
      }
    });
    QElapsedTimer clock;
    clock.start();
    const auto seen = AcceptDialogs([&] { runSlow(250); });  // 5 s unless cancelled
    QVERIFY(cancelled);
    QVERIFY2(gStepsDone < 100, qPrintable(QString::number(gStepsDone)));
    QVERIFY(clock.elapsed() < 4000);
    QCOMPARE(seen.size(), 0u);
    QCOMPARE(upper()->toPlainText(), QString("source"));
    QCOMPARE(lower()->toPlainText(), QString("keep me"));
    QCOMPARE(lower()->textCursor().anchor(), 1);
    QCOMPARE(lower()->textCursor().position(), 4);
    QCOMPARE(lastJob(), kLastJobAtStartText);
    QVERIFY(!progressShown());
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);

    QTest::mouseClick(control<QPushButton>("btnEnBase64"), Qt::LeftButton);
    QCOMPARE(lower()->toPlainText(), QString("c291cmNl"));
  }

  // Clicks and keys that reach the window while a command runs are dropped: typed into the
  // panes and the key field, clicked on a button, both while the command waits for its worker and
  // queued for it as its work ends. A control run shows that the same input does act when no
  // command runs.
  void inputDuringACommandIsDropped_data() {
    QTest::addColumn<int>("steps");
    QTest::newRow("quick: queued while the window does not paint") << 0;
    QTest::newRow("slow: queued and sent while the window paints") << 40;
  }
  void inputDuringACommandIsDropped() {
    QFETCH(int, steps);
    upper()->setPlainText("Hello");
    upper()->setCursorPosition(5);
    QWidget* base64 = control<QPushButton>("btnEnBase64");
    QWidget* key = control<QLineEdit>("edtXORKey");
    QWidget* pane = upper();
    gPostInput = [=] {
      postKeys(pane, "xyz");
      postKeys(key, "9");
      postClick(base64);
    };
    bool sentWhileWaiting = false;
    Every duringTheWait([&] {
      if (steps == 0 || sentWhileWaiting || gStepsDone < 5) return;
      sentWhileWaiting = true;
      QTest::keyClicks(pane, "abc");
      QTest::mouseClick(base64, Qt::LeftButton);
      QTest::keyClick(base64, Qt::Key_Space);
    });
    runSlow(steps);
    QCOMPARE(sentWhileWaiting, steps > 0);
    QCoreApplication::sendPostedEvents();  // whatever input is still queued
    QCOMPARE(lower()->toPlainText(), QString("slow result"));
    QCOMPARE(lastJob(), QString("slow job"));
    QCOMPARE(upper()->toPlainText(), QString("Hello"));
    QCOMPARE(control<QLineEdit>("edtXORKey")->text(), QString("8461"));

    // The same input with no command running.
    gPostInput();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(lower()->toPlainText(), QString("SGVsbG94eXo="));
    QCOMPARE(upper()->toPlainText(), QString("Helloxyz"));
  }

  // The window paints while the worker works.
  void windowPaintsMeanwhile() {
    struct PaintCounter : QObject {
      int paints = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
      }
    } counter;
    QLabel* label = control<QLabel>("lblLastJob");
    label->installEventFilter(&counter);
    int paintsDuring = -1;
    bool asked = false;
    Every repaint([&] {
      if (gStepsDone < 3) return;
      if (!asked) {
        asked = true;
        counter.paints = 0;
        label->update();
      } else if (paintsDuring < 0 && gStepsDone > 15) {
        paintsDuring = counter.paints;
      }
    });
    runSlow(25);
    QVERIFY2(paintsDuring >= 1, qPrintable(QString::number(paintsDuring)));
  }

  // An error raised on the worker thread is shown in the error box, as one raised on the GUI
  // thread would be; nothing changes.
  void workerErrorReachesTheErrorBox_data() {
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("ending");
    QTest::addColumn<QString>("text");
    const QString error = "Slow: it broke.";
    const QString memory = "Not enough memory for this command on a text of 6 bytes.";
    QTest::newRow("routine's error, quick") << 0 << int(Ending::error) << error;
    QTest::newRow("routine's error, after the dialog") << 35 << int(Ending::error) << error;
    QTest::newRow("out of memory, quick") << 0 << int(Ending::outOfMemory) << memory;
    QTest::newRow("out of memory, after the dialog") << 35 << int(Ending::outOfMemory) << memory;
  }
  void workerErrorReachesTheErrorBox() {
    QFETCH(int, steps);
    QFETCH(int, ending);
    QFETCH(QString, text);
    gEnding = static_cast<Ending>(ending);
    const auto seen = AcceptDialogs([&] { runSlow(steps); });
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, text);
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(upper()->toPlainText(), QString("source"));
    QCOMPARE(lower()->toPlainText(), QString("keep me"));
    QCOMPARE(lastJob(), kLastJobAtStartText);
    QVERIFY(!progressShown());
  }

  // Closing the window while a command runs cancels the command, which changes nothing, and
  // then closes the window.
  void closingWhileACommandRunsCancelsIt() {
    QApplication::setQuitOnLastWindowClosed(false);
    bool closeAsked = false, visibleAfterAsking = false;
    Every close([&] {
      if (closeAsked || gStepsDone < 5) return;
      closeAsked = true;
      form_->close();
      visibleAfterAsking = form_->isVisible();
    });
    QElapsedTimer clock;
    clock.start();
    runSlow(250);
    QApplication::setQuitOnLastWindowClosed(true);
    QVERIFY(closeAsked);
    QVERIFY(visibleAfterAsking);  // it waits for the command to end
    QVERIFY(clock.elapsed() < 4000);
    QVERIFY(!form_->isVisible());
    QCOMPARE(lower()->toPlainText(), QString("keep me"));
    QCOMPARE(lastJob(), kLastJobAtStartText);
  }
};

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TApplication application(argc, argv);
  LongCommandTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "LongCommand_test.moc"
