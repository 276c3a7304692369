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
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <memory>
#include <string>

#include "app/Application.h"
#include "app/Main.h"
#include "app/PaneText.h"
#include "app/about/About.h"
#include "app/commands/CommandTable.h"
#include "app/commands/Runner.h"
#include "app/textview/TextPane.h"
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

  // Each case with the sizes its steps need (S the source's bytes, N the result's; the pane's
  // text takes 2 bytes a character):
  // - "to Base16" of S = 40 MiB: the transformation holds S + 2S = 120 MiB; the write, with the
  //   source let go, holds the result and its text, 2S + 4S = 240 MiB. With 150 MiB the write
  //   fails, as the text of the result is made.
  // - the same with 60 MiB: the result (80 MiB) cannot be made; the source is read (40 MiB).
  // - "Base64 to" of the Base64 of N = 24 MiB of 9-byte CR LF lines (S = 32 MiB): the
  //   transformation holds S + N = 56 MiB. The write holds N and the text 2N, then the pane's
  //   own text with single line breaks (up to 2N; 5N = 120 MiB so far) and its tables of the
  //   2.8 million lines (16 bytes a line, more while they grow). With 76 MiB (3.2N) no pane can
  //   take the result while the command holds it: the text alone needs 3N. With 132 MiB (5.5N)
  //   the text and a copy fit and the pane runs out while it builds its tables: its write must
  //   leave it as it was all the same.
  void resultThatCannotBeHeldChangesNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("sourceMiB");
    QTest::addColumn<int>("headroomMiB");
    QTest::addColumn<QString>("told");
    QTest::newRow("to Base16: its text cannot be made")
        << "btnEnBase16" << 40 << 150 << "Not enough memory to show a result of 83,886,080 bytes.";
    QTest::newRow("to Base16: its result cannot be made")
        << "btnEnBase16" << 40 << 60
        << "Not enough memory for this command on a text of 41,943,040 bytes.";
    QTest::newRow("Base64 to: no room for its text")
        << "btnDeBase64" << 24 << 76 << "Not enough memory to show a result of 25,165,818 bytes.";
    QTest::newRow("Base64 to: the pane runs out while it takes the text")
        << "btnDeBase64" << 24 << 132 << "Not enough memory to show a result of 25,165,818 bytes.";
  }
  void resultThatCannotBeHeldChangesNothing() {
#ifdef UNDER_ADDRESS_SANITIZER
    QSKIP("AddressSanitizer's shadow memory cannot be mapped under an address-space limit");
#endif
    QFETCH(QString, button);
    QFETCH(int, sourceMiB);
    QFETCH(int, headroomMiB);
    QFETCH(QString, told);
    const Command* row = FindCommand(button.toStdString());
    QVERIFY(row != nullptr);

    // A completed command sets the last-job line, and starts the worker thread once.
    pane(Pane::encode)->setPlainText("Hi");
    QCOMPARE(click("btnEnBase16").size(), 0u);
    const QString job = lastJob();
    QVERIFY(job != kLastJobAtStartText);

    // The source, then the other pane with a text that scrolls, a caret and a selection.
    std::string source;
    if (row->source == Pane::encode) {
      source.assign(static_cast<std::size_t>(sourceMiB) * kMiB, 'A');
    } else {
      std::string lines;
      const std::size_t count = static_cast<std::size_t>(sourceMiB) * kMiB / 9;
      lines.reserve(count * 9);
      for (std::size_t i = 0; i < count; ++i) lines += "abcdefg\r\n";
      CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());
      source = FindCommand("btnEnBase64")->transform(lines, environment);
    }
    form_->writePane(row->source, source);
    source = {};
    TextPane& target = *pane(row->target);
    target.setPlainText(scrollableText());
    target.verticalScrollBar()->setValue(40);
    target.horizontalScrollBar()->setValue(30);
    TextPane::Cursor cursor = target.textCursor();
    cursor.setPosition(500);
    cursor.setPosition(530, QTextCursor::KeepAnchor);
    target.setTextCursor(cursor);
    const PaneState sourceBefore = stateOf(*pane(row->source));
    const PaneState targetBefore = stateOf(target);

    AddressLimit limit(static_cast<std::size_t>(headroomMiB) * kMiB);
    const auto seen = click(button.toLatin1().constData());
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, told);
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(stateOf(*pane(row->source)), sourceBefore);
    QCOMPARE(stateOf(target), targetBefore);
    QCOMPARE(lastJob(), job);

    // Still under the limit: keys, scrolling and a later command behave. (The offscreen
    // platform gives the activation back to no window when the error box closes.)
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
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
