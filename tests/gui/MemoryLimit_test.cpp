// The real main window, offscreen, with its address space limited (RLIMIT_AS) to a little more
// than it holds: a command whose result cannot be held fails for memory, says so in words, and
// leaves everything as it was (both panes' texts, scroll ranges and positions, caret and
// selection, the last-job line); afterwards the window goes on working under the same limit.
//
// The panes are filled before the limit is set, the limit is the address space in use plus a
// headroom chosen for each case from the sizes the steps need (worked out below), and glibc's
// allocator is told to map every block over 1 MiB on its own, so that freed blocks give their
// address space back at once. AddressSanitizer reserves terabytes of shadow memory and cannot run
// under such a limit: built with it, the cases are skipped and say so.

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/Main.h"
#include "app/PaneBytes.h"
#include "app/about/About.h"
#include "app/textview/TextPane.h"
#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "tests/gui/DialogWatcher.h"
#include "tests/gui/WindowFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

using namespace zelvora;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::size_t addressSpaceInUse() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) qFatal("cannot read /proc/self/statm");
  unsigned long pages = 0;
  const int read = std::fscanf(statm, "%lu", &pages);
  std::fclose(statm);
  if (read != 1) qFatal("cannot read /proc/self/statm");
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Limits the address space to what is in use plus `headroom` for as long as it lives.
class AddressLimit {
 public:
  explicit AddressLimit(std::size_t headroom) {
    if (::getrlimit(RLIMIT_AS, &old_) != 0) qFatal("getrlimit");
    struct rlimit limited = old_;
    limited.rlim_cur = addressSpaceInUse() + headroom;
    if (::setrlimit(RLIMIT_AS, &limited) != 0) qFatal("setrlimit");
  }
  ~AddressLimit() { ::setrlimit(RLIMIT_AS, &old_); }
  AddressLimit(const AddressLimit&) = delete;
  AddressLimit& operator=(const AddressLimit&) = delete;

 private:
  struct rlimit old_ {};
};

// What the window shows of a pane, all of it that a failed command must leave as it was.
struct PaneState {
  QString text;
  int verticalMax, verticalValue, horizontalMax, horizontalValue;
  qsizetype anchor, caret;
  bool operator==(const PaneState&) const = default;
};

PaneState stateOf(TextPane& pane) {
  return {pane.text(),
          pane.verticalScrollBar()->maximum(),
          pane.verticalScrollBar()->value(),
          pane.horizontalScrollBar()->maximum(),
          pane.horizontalScrollBar()->value(),
          pane.textCursor().anchor(),
          pane.textCursor().position()};
}

char* toString(const PaneState& s) {
  return qstrdup(QString("%1 characters, vertical %2 of %3, horizontal %4 of %5, caret %6-%7")
                     .arg(s.text.size())
                     .arg(s.verticalValue)
                     .arg(s.verticalMax)
                     .arg(s.horizontalValue)
                     .arg(s.horizontalMax)
                     .arg(s.anchor)
                     .arg(s.caret)
                     .toUtf8()
                     .constData());
}

// 300 lines of 120 characters: both scroll bars have a range.
QString scrollableText() {
  QString text;
  for (int line = 0; line < 300; ++line) {
    text += QString(120, QChar(u'a' + line % 26));
    text += u'\n';
  }
  return text;
}

}  // namespace

class MemoryLimitTest : public QObject, WindowFixture {
  Q_OBJECT

 private Q_SLOTS:
  void init() { QVERIFY(openWindows()); }
  void cleanup() { closeWindows(); }

  // Each case sweeps the headroom up from too little for the command, in steps, until the
  // command succeeds; every failure on the way must be one of the two texts that name the
  // memory in question and leave the window as it was, and the write must have failed at least
  // once, so that the sweep has crossed the steps of the write. (S the source's bytes, N the
  // result's. The panes hold their bytes and take a result as it is, so the write's own memory is
  // the pane's tables of the result's lines, 16 bytes a line: line starts and widths. The address
  // space in use also holds thread stacks and the allocator's arenas, whose reserved room, below
  // 64 MiB each, a smaller block may take under a limit: hence results of many short lines, whose
  // tables are larger than that, and no single headroom relied on to fail at one step.)
  // - "Base64 to" of the Base64 of N = 48 MiB of "ab" lines (S = 64 MiB): the transformation
  //   holds N; the write, the tables of the 12.6 million lines, 96 MiB each.
  // - "URL" decoding of N = 36 MiB of "a" lines written "a%0D%0A" (S = 84 MiB): the
  //   transformation holds N; the write, the tables of 12.6 million lines again.
  void resultThatCannotBeHeldChangesNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("encoder");  // the command that makes the source of the lines
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("resultMiB");
    QTest::addColumn<int>("fromMiB");
    QTest::addColumn<int>("stepMiB");
    QTest::newRow("Base64 to") << "btnDeBase64"
                               << "btnEnBase64" << QByteArray("ab\r\n") << 48 << 48 << 32;
    QTest::newRow("URL") << "btnDeURL"
                         << "btnEnURL" << QByteArray("a\r\n") << 36 << 48 << 32;
  }
  void resultThatCannotBeHeldChangesNothing() {
#ifdef UNDER_ADDRESS_SANITIZER
    QSKIP("AddressSanitizer's shadow memory cannot be mapped under an address-space limit");
#endif
    QFETCH(QString, button);
    QFETCH(QString, encoder);
    QFETCH(QByteArray, line);
    QFETCH(int, resultMiB);
    QFETCH(int, fromMiB);
    QFETCH(int, stepMiB);
    const Command* row = FindCommand(button.toStdString());
    QVERIFY(row != nullptr);

    // A completed command sets the last-job line, and starts the worker thread once.
    pane(Pane::encode)->setPlainText("Hi");
    QCOMPARE(click("btnEnBase16").size(), 0u);
    const QString job = lastJob();
    QVERIFY(job != kLastJobAtStartText);

    std::string source;
    {
      std::string lines;
      const std::size_t count =
          static_cast<std::size_t>(resultMiB) * kMiB / std::size_t(line.size());
      lines.reserve(count * std::size_t(line.size()));
      for (std::size_t i = 0; i < count; ++i)
        lines.append(line.constData(), std::size_t(line.size()));
      CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());
      source = FindCommand(encoder.toStdString())->transform(lines, environment);
    }
    CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());
    const std::size_t resultBytes = row->transform(source, environment).size();
    const QLocale english(QLocale::English);
    const QString transformTold =
        QString("Not enough memory for this command on a text of %1 bytes.")
            .arg(english.toString(qulonglong(source.size())));
    const QString writeTold = QString("Not enough memory to show a result of %1 bytes.")
                                  .arg(english.toString(qulonglong(resultBytes)));
    form_->writePane(row->source, source);
    std::string().swap(source);
    TextPane& target = *pane(row->target);

    int transformFailures = 0, writeFailures = 0, lastFailure = fromMiB;
    bool succeeded = false;
    for (int headroom = fromMiB; !succeeded && headroom <= 1024; headroom += stepMiB) {
      // The other pane with a text that scrolls, a caret and a selection.
      target.setPlainText(scrollableText());
      target.verticalScrollBar()->setValue(40);
      target.horizontalScrollBar()->setValue(30);
      TextPane::Cursor cursor = target.textCursor();
      cursor.setPosition(500);
      cursor.setPosition(530, QTextCursor::KeepAnchor);
      target.setTextCursor(cursor);
      const PaneState sourceBefore = stateOf(*pane(row->source));
      const PaneState targetBefore = stateOf(target);

      std::vector<SeenDialog> seen;
      {
        AddressLimit limit(static_cast<std::size_t>(headroom) * kMiB);
        seen = click(button.toLatin1().constData());
      }
      qDebug("%d MiB of headroom: %s", headroom, seen.empty() ? "done" : qPrintable(seen[0].text));
      if (seen.empty()) {
        succeeded = true;  // room enough at last: the result is there
        QVERIFY(target.text() != targetBefore.text);
        break;
      }
      QCOMPARE(seen.size(), 1u);
      QVERIFY2(seen[0].text == transformTold || seen[0].text == writeTold,
               qPrintable(seen[0].text));
      ++(seen[0].text == writeTold ? writeFailures : transformFailures);
      QCOMPARE(seen[0].icon, QMessageBox::Critical);
      QCOMPARE(stateOf(*pane(row->source)), sourceBefore);
      QCOMPARE(stateOf(target), targetBefore);
      QCOMPARE(lastJob(), job);
      lastFailure = headroom;
    }
    QVERIFY2(succeeded, "the sweep never gave the command room enough");
    QVERIFY2(writeFailures > 0, "no headroom let the transformation through and failed the write");
    qDebug("%d failures of the transformation, %d of the write", transformFailures, writeFailures);

    // Under the limit of the last failure: keys, scrolling and a later command behave. (The
    // offscreen platform gives the activation back to no window when the error box closes.)
    AddressLimit limit(static_cast<std::size_t>(lastFailure) * kMiB);
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    target.setPlainText(scrollableText());
    target.setFocus();
    QTRY_VERIFY(target.hasFocus());
    QTest::keyClick(&target, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&target, "z");
    QVERIFY(target.text().endsWith("\nz"));
    target.verticalScrollBar()->setValue(10);
    QCOMPARE(target.verticalScrollBar()->value(), 10);
    pane(Pane::encode)->setPlainText("Hi");
    pane(Pane::decode)->setPlainText("old");
    QCOMPARE(click("btnEnBase16").size(), 0u);
    QCOMPARE(pane(Pane::decode)->text(), QString("EIGJ"));
  }
};

int main(int argc, char** argv) {
  // Every block over 1 MiB is mapped on its own and unmapped when freed (the allocator's
  // threshold would otherwise grow with the blocks freed, and keep their address space).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TApplication application(argc, argv);
  MemoryLimitTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MemoryLimit_test.moc"
