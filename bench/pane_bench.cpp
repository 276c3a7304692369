// Showing large results: the real main window, its real buttons clicked with the mouse, timed
// from the click to the end of the first paint of the pane that receives the result, and to the
// moment the event loop is idle again (the window takes input). Both directions: "to Base64"
// with ASCII lines in the upper pane, and "Base64 to" with that Base64 text in the lower pane.
// Then scrolling and typing at the end of a 100 MiB line, and the toolkit's own QPlainTextEdit
// showing the same results for comparison.
//
//   QT_QPA_PLATFORM=offscreen build/bench/pane_bench             everything (a few minutes)
//   QT_QPA_PLATFORM=offscreen build/bench/pane_bench --window    the window's cases only
//   xvfb-run -s '-screen 0 1280x1024x24' build/bench/pane_bench --window
//   options: --repeat N (runs per case, 5), --sizes 10,100 (MiB), --korean (upper pane Korean),
//            --encode or --decode (one direction only)
//
// Each case runs once cold (the first run of its kind in the process) and then N times; the
// median, the fastest and the slowest of those runs are printed. The peak resident size of a
// case is measured from its click (the kernel's high-water mark is reset just before) and set
// against the text both panes hold, in bytes as the commands read them.

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/PaneText.h"
#include "app/textview/TextPane.h"

using namespace zelvora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The kernel's high-water mark of the resident size: reset, and read (bytes).
void resetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
// A field of /proc/self/status in bytes: "VmHWM:" the high-water mark, "VmRSS:" the size now.
double residentBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) * 1024.0;
  return -1;
}
double peakResidentBytes() {
  return residentBytes("VmHWM:");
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

// Notes when the first paint of a pane after a change of its text ends: the paint event is
// delivered again from inside the filter (so the pane paints within the same paint) and the time
// taken after it.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(TextPane* pane) : viewport_(pane->viewport()) {
    viewport_->installEventFilter(this);
    connect(pane, &TextPane::textChanged, this, [this] { changed_ = true; });
  }
  void arm() { changed_ = painted_ = false; }
  bool painted() const { return painted_; }
  Clock::time_point paintEnd() const { return end_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != viewport_ || event->type() != QEvent::Paint || inside_) return false;
    inside_ = true;
    QCoreApplication::sendEvent(watched, event);
    inside_ = false;
    if (changed_ && !painted_) {
      end_ = Clock::now();
      painted_ = true;
    }
    return true;
  }

 private:
  QWidget* viewport_;
  bool inside_ = false;
  bool changed_ = false;
  bool painted_ = false;
  Clock::time_point end_;
};

struct Figures {
  double toPaint = 0;  // click to the end of the first paint, seconds
  double toIdle = 0;   // click to the event loop idle again
  double peak = 0;     // peak resident bytes during the case
  double before = 0;   // resident bytes at the click (freed heap the allocator keeps included)
};

// One click on a real button, timed to the first paint that `watch` sees and to an idle event
// loop.
Figures clickAndWait(QPushButton* button, PaintWatch& watch) {
  QCoreApplication::processEvents();
  watch.arm();
  // What the making of the source freed goes back to the system first, so the peak is the window's.
  malloc_trim(0);
  resetPeakResident();
  const double before = residentBytes("VmRSS:");
  const auto t = Clock::now();
  QTest::mouseClick(button, Qt::LeftButton);
  while (!watch.painted()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  Figures f;
  f.toPaint = std::chrono::duration<double>(watch.paintEnd() - t).count();
  f.toIdle = since(t);
  f.peak = peakResidentBytes();
  f.before = before;
  return f;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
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

struct Options {
  bool windowOnly = false;
  bool korean = false;
  bool encoding = true, decoding = true;
  int repeat = 5;
  std::vector<std::size_t> sizes{10, 100};
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--window") {
      o.windowOnly = true;
    } else if (a == "--korean") {
      o.korean = true;
    } else if (a == "--encode") {
      o.decoding = false;
    } else if (a == "--decode") {
      o.encoding = false;
    } else if (a == "--repeat" && i + 1 < argc) {
      o.repeat = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--sizes" && i + 1 < argc) {
      o.sizes.clear();
      for (const char* p = argv[++i]; *p;) {
        o.sizes.push_back(std::size_t(std::strtoul(p, const_cast<char**>(&p), 10)));
        if (*p == ',') ++p;
      }
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const Options options = parse(argc, argv);
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  auto* upper = form.findChild<TextPane*>("mmEncode");
  auto* lower = form.findChild<TextPane*>("mmDecode");
  auto* encode = form.findChild<QPushButton*>("btnEnBase64");
  auto* decode = form.findChild<QPushButton*>("btnDeBase64");
  PaintWatch upperWatch(upper), lowerWatch(lower);
  std::printf("platform %s, %d runs per case after a cold one\n",
              qPrintable(QGuiApplication::platformName()), options.repeat);

  for (std::size_t mib : options.sizes) {
    for (bool decoding : {false, true}) {
      if (!(decoding ? options.decoding : options.encoding)) continue;
      std::vector<double> paint, idle, peak, before;
      double coldPaint = 0, coldIdle = 0;
      double held = 0;
      for (int run = 0; run <= options.repeat; ++run) {
        // Encoding: the source in the upper pane, the lower pane empty. Decoding: the Base64
        // text in the lower pane, the upper pane empty.
        // The source is made afresh and freed before the click, so that the peak counts only what
        // the window holds.
        WritePane(*upper, makeText(mib * kMiB, options.korean));
        WritePane(*lower, "");
        if (decoding) {
          encode->click();
          WritePane(*upper, "");
        }
        const Figures f =
            decoding ? clickAndWait(decode, upperWatch) : clickAndWait(encode, lowerWatch);
        held = double(ReadPane(*upper).size() + ReadPane(*lower).size());
        if (run == 0) {
          coldPaint = f.toPaint;
          coldIdle = f.toIdle;
        } else {
          paint.push_back(f.toPaint);
          idle.push_back(f.toIdle);
          peak.push_back(f.peak);
          before.push_back(f.before);
        }
      }
      std::printf(
          "%-10s %-6s %4zu MiB: click to painted %6.3f s (fastest %.3f, slowest %.3f), to idle "
          "%6.3f s; cold run %.3f / %.3f s; peak resident %4.0f MiB = %.2fx the %.0f MiB both "
          "panes hold (%.0f MiB resident at the click)\n",
          decoding ? "Base64 to" : "to Base64", options.korean ? "Korean" : "ASCII", mib,
          median(paint), *std::min_element(paint.begin(), paint.end()),
          *std::max_element(paint.begin(), paint.end()), median(idle), coldPaint, coldIdle,
          median(peak) / double(kMiB), median(peak) / held, held / double(kMiB),
          median(before) / double(kMiB));
      std::fflush(stdout);
    }
  }
  WritePane(*upper, "");
  WritePane(*lower, "");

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
        "100 MiB single line: Ctrl+End and repaint %.2f ms, typing a character and repaint "
        "%.2f ms (caret %lld of %lld)\n",
        toEnd * 1e3, typed * 1e3, (long long)lower->cursorPosition(), (long long)lower->length());
    lower->setText(QString());
  }
  if (options.windowOnly) return 0;

  // The toolkit's pane, same size, font and settings, showing the same result texts.
  QPlainTextEdit plain;
  plain.setLineWrapMode(QPlainTextEdit::NoWrap);
  plain.setFont(lower->font());
  plain.resize(lower->size());
  plain.show();
  if (!QTest::qWaitForWindowExposed(&plain)) return 1;
  for (std::size_t mib : {std::size_t(1), std::size_t(10), std::size_t(100)}) {
    WritePane(*upper, makeText(mib * kMiB, options.korean));
    encode->click();
    const QString result = lower->text();
    WritePane(*upper, "");
    WritePane(*lower, "");
    const double figure = withinLimit(60, [&] {
      const auto t = Clock::now();
      plain.setPlainText(result);
      plain.viewport()->repaint();
      return since(t);
    });
    if (figure < 0)
      std::printf("QPlainTextEdit %4zu MiB result: not done within a minute, stopped\n", mib);
    else
      std::printf("QPlainTextEdit %4zu MiB result: setPlainText and first paint %8.3f s\n", mib,
                  figure);
    std::fflush(stdout);
  }
  return 0;
}
