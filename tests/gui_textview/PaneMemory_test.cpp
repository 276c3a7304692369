// A pane change is all or nothing when memory runs out. Each case runs in a child process that
// drives real panes offscreen: the pane is given a text, a selection and a scroll position, the
// address space is limited to what it uses plus a margin, and a write, a paste, a setText, an
// input method's commit or a drop of a large text is tried. Over a range of margins the change
// fails at different steps (the new text, its line index, its widths, the threads that measure
// them); each time it either happened in full or left text, caret, selection, scroll range and
// undo exactly as they were, with std::bad_alloc reaching the caller. Then, with the limit
// lifted, keys, scrolling, undo and a smaller write all behave.
//
// The sanitizer build cannot run these: its shadow memory takes terabytes of address space, so
// no address-space limit can be set to a useful value there.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "app/PaneBytes.h"
#include "app/textview/TextPane.h"
#include "tests/support/Sanitizers.h"

namespace {

using zelvora::ReadPane;
using zelvora::TextPane;
using zelvora::WritePane;

// The pane's protected entry points of an input method and a drop, called the way the toolkit
// calls them.
class Pane : public TextPane {
 public:
  using TextPane::dropEvent;
  using TextPane::inputMethodEvent;
};

constexpr std::size_t kMiB = std::size_t(1) << 20;

std::size_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * std::size_t(sysconf(_SC_PAGESIZE));
}

void limitAddressSpace(rlim_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = std::min(bytes, limit.rlim_max);
  setrlimit(RLIMIT_AS, &limit);
}

// Lines of 200 bytes and CR LF: long enough to be cut into chunks, many of them.
std::string largeText(std::size_t size, char letter) {
  std::string line(200, letter);
  line += "\r\n";
  std::string text;
  text.reserve(size + line.size());
  while (text.size() < size) text += line;
  return text;
}

// Everything of a pane that a failed change must leave alone.
struct PaneState {
  QString text;
  qsizetype caret = 0, anchor = 0, lines = 0;
  int vValue = 0, vMax = 0, hValue = 0, hMax = 0;
  bool undo = false, redo = false;

  static PaneState of(const TextPane& pane) {
    PaneState s;
    s.text = QString(pane.text().constData(), pane.text().size());  // a copy of its own
    s.caret = pane.cursorPosition();
    s.anchor = pane.anchorPosition();
    s.lines = pane.lineCount();
    s.vValue = pane.verticalScrollBar()->value();
    s.vMax = pane.verticalScrollBar()->maximum();
    s.hValue = pane.horizontalScrollBar()->value();
    s.hMax = pane.horizontalScrollBar()->maximum();
    s.undo = pane.isUndoAvailable();
    s.redo = pane.isRedoAvailable();
    return s;
  }
  // What differs, in words; empty when nothing does.
  std::string differences(const PaneState& o) const {
    std::string out;
    const auto note = [&](bool same, const char* what) {
      if (!same) out += std::string(what) + " changed; ";
    };
    note(text == o.text, "text");
    note(caret == o.caret && anchor == o.anchor, "caret or selection");
    note(lines == o.lines, "line count");
    note(vValue == o.vValue && vMax == o.vMax, "vertical scroll");
    note(hValue == o.hValue && hMax == o.hMax, "horizontal scroll range or position");
    note(undo == o.undo && redo == o.redo, "undo history");
    return out;
  }
};

// The change a case tries, and the text the pane holds once it succeeded (told before the change).
using Change = std::function<void(Pane&)>;
using Expected = std::function<QString(const Pane&)>;

struct Outcome {
  int failed = 0, succeeded = 0;
  std::string problem;
};

// In the child: a pane with a text, a selection and a scroll position; the change under a limit
// of `margin` bytes above the address space in use; then the checks.
std::string runChild(std::size_t margin, const std::function<void()>& prepare, const Change& change,
                     const Expected& expectedOf, bool& failed) {
  Pane pane;
  pane.resize(480, 200);
  pane.show();
  if (!QTest::qWaitForWindowExposed(&pane)) return "the pane was never shown";
  WritePane(pane, largeText(2 * kMiB, 'o'));
  pane.setFocus();
  // Characters 1000 to 90000, which replacingTheSelection() counts in.
  const auto selectCharacters = [&] {
    pane.setSelection(pane.positionOfCharacter(1000), pane.positionOfCharacter(90000));
  };
  selectCharacters();
  QTest::keyClicks(&pane, "typed");  // something to undo
  selectCharacters();
  pane.verticalScrollBar()->setValue(40);
  pane.horizontalScrollBar()->setValue(17);
  pane.viewport()->grab();
  prepare();
  const QString expected = expectedOf(pane);
  const PaneState before = PaneState::of(pane);

  limitAddressSpace(rlim_t(addressSpaceInUse() + margin));
  failed = false;
  try {
    change(pane);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  limitAddressSpace(RLIM_INFINITY);

  if (failed) {
    const std::string differences = before.differences(PaneState::of(pane));
    if (!differences.empty()) return "failed for memory, yet " + differences;
  } else if (pane.text() != expected) {
    return "succeeded, but the pane does not hold the new text";
  }

  // The pane goes on working.
  pane.viewport()->grab();
  QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
  if (pane.cursorPosition() != pane.length()) return "Ctrl+End did not reach the end";
  QTest::keyClicks(&pane, "zq");
  if (!pane.text().endsWith(u"zq"_qs)) return "typing at the end did not show";
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  if (pane.text().endsWith(u"zq"_qs)) return "undo did not take the typing back";
  pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
  pane.horizontalScrollBar()->setValue(pane.horizontalScrollBar()->maximum() / 2);
  pane.viewport()->grab();
  QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier);
  WritePane(pane, "a smaller\r\nwrite");
  if (ReadPane(pane) != "a smaller\r\nwrite") return "a smaller write did not take";
  if (pane.verticalScrollBar()->maximum() != 0) return "the scroll range did not follow";
  return {};
}

// Runs the case once per margin, each in a child of its own.
Outcome sweep(const std::function<void()>& prepare, const Change& change,
              const Expected& expected) {
  Outcome outcome;
  for (std::size_t mib : {0, 2, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 128, 192, 320}) {
    int fds[2];
    if (pipe(fds) != 0) {
      outcome.problem = "no pipe";
      return outcome;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      int argc = 1;
      char name[] = "PaneMemory_test";
      char* argv[] = {name, nullptr};
      QApplication application(argc, argv);
      bool failed = false;
      const std::string problem = runChild(mib * kMiB, prepare, change, expected, failed);
      const std::string report = (failed ? "F" : "S") + problem;
      (void)!write(fds[1], report.data(), report.size());
      _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || report.empty()) {
      outcome.problem = "with a margin of " + std::to_string(mib) +
                        " MiB the child ended without a report (signal " +
                        std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0) + ")";
      return outcome;
    }
    (report[0] == 'F' ? outcome.failed : outcome.succeeded) += 1;
    if (report.size() > 1) {
      outcome.problem = "with a margin of " + std::to_string(mib) + " MiB: " + report.substr(1);
      return outcome;
    }
  }
  return outcome;
}

class PaneMemory : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef ZELVORA_ASAN
    GTEST_SKIP() << "under AddressSanitizer no address-space limit can be set (its shadow "
                    "memory alone is terabytes of address space)";
#endif
  }
  // Some margins must be too small and the largest must be enough, or nothing was tested.
  static void expectBothOutcomes(const Outcome& outcome) {
    EXPECT_EQ(outcome.problem, "");
    EXPECT_GT(outcome.failed, 0) << "no margin was small enough to make the change fail";
    EXPECT_GT(outcome.succeeded, 0) << "no margin was large enough for the change";
  }
};

const std::string& newBytes() {
  static const std::string bytes = largeText(24 * kMiB, 'n');
  return bytes;
}
QString withoutCr(std::string_view bytes) {
  QString text = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
  text.replace(u"\r\n"_qs, u"\n"_qs);
  return text;
}
// What the pane holds once `inserted` replaced the selection the child made.
QString replacingTheSelection(const QString& inserted) {
  const QString old = withoutCr(largeText(2 * kMiB, 'o'));
  const QString held = old.left(1000) + u"typed"_qs + old.mid(90000);
  return held.left(1000) + inserted + held.mid(90000);
}

// The text itself, whatever the pane held.
Expected just(const QString& text) {
  return [text](const Pane&) { return text; };
}

TEST_F(PaneMemory, AWriteIsAllOrNothing) {
  expectBothOutcomes(
      sweep([] {}, [](Pane& pane) { WritePane(pane, newBytes()); }, just(withoutCr(newBytes()))));
}

TEST_F(PaneMemory, ASetTextIsAllOrNothing) {
  static QString withCrLf;
  withCrLf = QString::fromLatin1(newBytes().data(), qsizetype(newBytes().size()));
  expectBothOutcomes(
      sweep([] {}, [](Pane& pane) { pane.setText(withCrLf); }, just(withoutCr(newBytes()))));
}

TEST_F(PaneMemory, APasteIsAllOrNothing) {
  expectBothOutcomes(sweep([] { QGuiApplication::clipboard()->setText(withoutCr(newBytes())); },
                           [](Pane& pane) { pane.paste(); },
                           just(replacingTheSelection(withoutCr(newBytes())))));
}

TEST_F(PaneMemory, AnInputMethodCommitIsAllOrNothing) {
  static QString committed;
  committed = withoutCr(newBytes());
  expectBothOutcomes(sweep([] {},
                           [](Pane& pane) {
                             QInputMethodEvent commit;
                             commit.setCommitString(committed);
                             pane.inputMethodEvent(&commit);
                           },
                           just(replacingTheSelection(committed))));
}

// A drop goes in at the drop point.
TEST_F(PaneMemory, ADropIsAllOrNothing) {
  static QString dropped;
  dropped = withoutCr(newBytes());
  const QPoint point(40, 30);
  expectBothOutcomes(sweep([] {},
                           [point](Pane& pane) {
                             QMimeData data;
                             data.setText(dropped);
                             QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton,
                                             Qt::NoModifier);
                             pane.dropEvent(&drop);
                           },
                           [point](const Pane& pane) {
                             const qsizetype at = pane.characterOffset(pane.positionAt(point));
                             return pane.text().left(at) + dropped + pane.text().mid(at);
                           }));
}

}  // namespace
