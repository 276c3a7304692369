// Showing large results: the real main window, offscreen, its real "to Base64" button, against
// the toolkit's own QPlainTextEdit showing the same result text. Run with no arguments:
//   QT_QPA_PLATFORM=offscreen build/bench/pane_bench
// Prints each figure and the ratios; the peak resident size is taken right after the window's
// 100 MiB cases, before any QPlainTextEdit case runs (those run in a child process each, stopped
// after a minute).

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "app/Main.h"
#include "app/PaneText.h"
#include "app/textview/TextPane.h"

using namespace zelvora;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double peakRssBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) * 1024.0;
}

// `size` bytes of text in lines of 78 bytes and CR LF: ASCII letters, or Korean syllables as
// CP949 (two bytes each).
std::string makeText(std::size_t size, bool korean) {
  static const char* const kHangul[] = {"\xC7\xD1", "\xB1\xDB", "\xB0\xA1", "\xB3\xAA"};
  std::string line;
  for (int i = 0; line.size() < 78; ++i)
    line += korean ? std::string(kHangul[i % 4]) : std::string(1, char('A' + i % 26));
  line += "\r\n";
  std::string text;
  text.reserve(size + line.size());
  while (text.size() < size) text += line;
  text.resize(size);
  return text;
}

// Runs `measure` in a child process and returns its figure, or a negative value when it has not
// finished within `limit` seconds (the child is then killed). The toolkit widget's largest cases
// take minutes and gigabytes; this keeps them from holding up or taking down the run.
template <typename F>
double withinLimit(double limit, F measure) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const double figure = measure();
    (void)!write(fds[1], &figure, sizeof figure);
    _exit(0);
  }
  close(fds[1]);
  const auto start = Clock::now();
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (since(start) > limit) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      close(fds[0]);
      return -1;
    }
    usleep(20000);
  }
  double figure = -1;
  if (read(fds[0], &figure, sizeof figure) != sizeof figure) figure = -1;
  close(fds[0]);
  return figure;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  auto* upper = form.findChild<TextPane*>("mmEncode");
  auto* lower = form.findChild<TextPane*>("mmDecode");
  auto* button = form.findChild<QPushButton*>("btnEnBase64");

  constexpr std::size_t kMiB = 1024 * 1024;
  const std::size_t sizes[] = {1 * kMiB, 10 * kMiB, 100 * kMiB};
  std::map<std::pair<bool, std::size_t>, double> ours, theirs;
  std::map<bool, double> peak;

  for (bool korean : {false, true}) {
    for (std::size_t size : sizes) {
      WritePane(*upper, makeText(size, korean));
      WritePane(*lower, "");
      const auto t = Clock::now();
      button->click();
      lower->viewport()->repaint();
      ours[{korean, size}] = since(t);
      std::printf("window   %-6s %4zu MiB: click to painted lower pane %8.3f s (%lld chars)\n",
                  korean ? "Korean" : "ASCII", size / kMiB, ours[{korean, size}],
                  (long long)lower->length());
      std::fflush(stdout);
    }
    peak[korean] = peakRssBytes();
    WritePane(*upper, "");
    WritePane(*lower, "");
  }

  // A 100 MiB single line: to its end, then one more character there.
  {
    lower->setText(QString(qsizetype(100 * kMiB), u'Q'));
    lower->setFocus();
    lower->viewport()->repaint();
    auto t = Clock::now();
    QTest::keyClick(lower, Qt::Key_End, Qt::ControlModifier);
    lower->viewport()->repaint();
    const double toEnd = since(t);
    t = Clock::now();
    QTest::keyClick(lower, Qt::Key_X);
    lower->viewport()->repaint();
    const double typed = since(t);
    std::printf(
        "window   100 MiB single line: Ctrl+End and repaint %.2f ms, typing a character "
        "and repaint %.2f ms (caret %lld of %lld)\n",
        toEnd * 1e3, typed * 1e3, (long long)lower->cursorPosition(), (long long)lower->length());
    lower->setText(QString());
  }

  // The toolkit's pane, same size, font and settings, showing the same result texts.
  QPlainTextEdit plain;
  plain.setLineWrapMode(QPlainTextEdit::NoWrap);
  plain.setFont(lower->font());
  plain.resize(lower->size());
  plain.show();
  if (!QTest::qWaitForWindowExposed(&plain)) return 1;
  for (bool korean : {false, true}) {
    for (std::size_t size : sizes) {
      WritePane(*upper, makeText(size, korean));
      button->click();
      const QString result = lower->text();
      WritePane(*upper, "");
      WritePane(*lower, "");
      const double figure = withinLimit(60, [&] {
        const auto t = Clock::now();
        plain.setPlainText(result);
        plain.viewport()->repaint();
        return since(t);
      });
      if (figure < 0) {
        std::printf("QPlainTextEdit %-6s %4zu MiB: not done within a minute, stopped\n",
                    korean ? "Korean" : "ASCII", size / kMiB);
      } else {
        theirs[{korean, size}] = figure;
        std::printf("QPlainTextEdit %-6s %4zu MiB: setPlainText and first paint %8.3f s\n",
                    korean ? "Korean" : "ASCII", size / kMiB, figure);
      }
      std::fflush(stdout);
    }
    plain.setPlainText(QString());
  }

  std::printf("\nsummary\n");
  for (bool korean : {false, true}) {
    const char* kind = korean ? "Korean" : "ASCII";
    for (std::size_t size : sizes) {
      const auto key = std::make_pair(korean, size);
      if (theirs.count(key))
        std::printf("  %-6s %4zu MiB: window %.3f s, QPlainTextEdit %.3f s, %.1fx faster\n", kind,
                    size / kMiB, ours[key], theirs[key], theirs[key] / ours[key]);
      else
        std::printf("  %-6s %4zu MiB: window %.3f s, QPlainTextEdit over a minute\n", kind,
                    size / kMiB, ours[key]);
    }
    std::printf("  %-6s 100 MiB costs %.1fx the 10 MiB case\n", kind,
                ours[{korean, 100 * kMiB}] / ours[{korean, 10 * kMiB}]);
    std::printf("  %-6s peak resident size after the 100 MiB case: %.0f MiB, %.1fx the text\n",
                kind, peak[korean] / double(kMiB), peak[korean] / double(100 * kMiB));
  }
  return 0;
}
