// The window as a user meets it with a large text: a fresh window, a paste of the text into the
// upper pane (Ctrl+V), a click on "to Base64", timed from the click to the last-job line's first
// paint and to the lower pane's, with the longest stall of the GUI thread in between (a timer
// on it that ticks every 5 ms notes the longest gap between ticks) and the peak resident size
// over the paste and the command. Each run is a process of its own, so each is the first command
// of a fresh window ("cold"); a second command in the same window ("warm") follows it. The
// figures are medians over the runs, net of the same run on 1 KiB. Beside them, the toolkit's
// QPlainTextEdit pasting the same text and showing the same result. Then Ctrl+End and typing at
// the end of a line of 100 MiB.
//
//   QT_QPA_PLATFORM=offscreen build/bench/pane_bench
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/bench/pane_bench     (the paste comes over X)
//   options: --runs N (5), --kinds ascii,korean, --mib N (100: ASCII lines of 100 MiB, Korean
//            text of 100 MiB as UTF-8, 67 MiB in the pane code page), --no-plain, --decode
//            ("Base64 to" on the Base64 of the text, pasted into the lower pane, instead),
//            --utf8 ("UTF8", utf8-encode, instead of "to Base64")
//
// Under X the text is offered on the clipboard by this process and pasted by the child's
// window, so it arrives as a paste from another program does; offscreen the child offers it
// itself, made afresh from UTF-8 on each request, as the X transfer hands it over.

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/PaneBytes.h"
#include "app/textview/TextPane.h"
#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"

using namespace zelvora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The kernel's high-water mark of the resident size is reset by writing 5 to clear_refs.
void resetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
// A field of /proc/self/status in MiB: "VmHWM:" the high-water mark, "VmRSS:" the size now.
double residentMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024.0;
  return -1;
}

// `size` bytes of UTF-8 text in lines of 78 characters and CR LF: ASCII letters, or Korean
// syllables (three bytes each in UTF-8, two in the pane code page).
std::string makeUtf8Text(std::size_t size, bool korean) {
  static const char* const kHangul[] = {"한", "글", "가", "나"};
  std::string line;
  for (int i = 0; i < 78; ++i)
    line += korean ? std::string(kHangul[i % 4]) : std::string(1, char('A' + i % 26));
  line += "\r\n";
  std::string text;
  text.reserve(size + line.size());
  while (text.size() < size) text += line;
  text.resize(size - size % (korean ? 3 : 1));
  return text;
}

// The bytes the commands read of a pasted UTF-8 text (its breaks are CR LF already).
std::string paneBytesOf(const std::string& utf8) {
  const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
  return Utf16ToCodePage(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()), text.size()));
}

// A text on the clipboard as another program offers it: handed over afresh on each request,
// converted from UTF-8 as the X transfer converts it, and held nowhere in between.
class OfferedText : public QMimeData {
 public:
  OfferedText(std::size_t size, bool korean, bool asBase64)
      : size_(size), korean_(korean), asBase64_(asBase64) {}
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& type) const override { return type == u"text/plain"; }

 protected:
  QVariant retrieveData(const QString& type, QMetaType) const override {
    if (type != u"text/plain") return {};
    std::string bytes = makeUtf8Text(size_, korean_);
    if (asBase64_) bytes = Base64Encode(paneBytesOf(bytes));
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  }

 private:
  std::size_t size_;
  bool korean_, asBase64_;
};

// The first paint of a widget after arm(): noted when the paint event has been handled.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
  void arm() { painted_ = false; }
  bool painted() const { return painted_; }
  Clock::time_point at() const { return at_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_ || event->type() != QEvent::Paint || inside_) return false;
    inside_ = true;
    QCoreApplication::sendEvent(watched, event);
    inside_ = false;
    if (!painted_) {
      painted_ = true;
      at_ = Clock::now();
    }
    return true;
  }

 private:
  QWidget* widget_;
  bool inside_ = false;
  bool painted_ = false;
  Clock::time_point at_;
};

// The longest time the GUI thread went without running its timers, while armed.
class StallWatch {
 public:
  StallWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      longest_ = std::max(longest_, std::chrono::duration<double>(now - last_).count());
      last_ = now;
    });
  }
  void start() {
    longest_ = 0;
    last_ = Clock::now();
    timer_.start();
  }
  double stop() {
    timer_.stop();
    return std::max(longest_, since(last_));
  }

 private:
  QTimer timer_;
  Clock::time_point last_;
  double longest_ = 0;
};

void settle(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One command through the real window: the click, then events until the last-job line and the
// target pane have painted. Seconds from the click to each paint and to the end, and the longest
// stall.
struct Timed {
  double toLastJob = 0, toPane = 0, toIdle = 0, stall = 0;
};
Timed clickAndWait(QPushButton* button, PaintWatch& lastJob, PaintWatch& pane) {
  StallWatch stalls;
  lastJob.arm();
  pane.arm();
  stalls.start();
  const auto t = Clock::now();
  QTest::mouseClick(button, Qt::LeftButton);
  while (!lastJob.painted() || !pane.painted())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  Timed timed;
  timed.toIdle = since(t);
  timed.stall = stalls.stop();
  timed.toLastJob = std::chrono::duration<double>(lastJob.at() - t).count();
  timed.toPane = std::chrono::duration<double>(pane.at() - t).count();
  return timed;
}

// A child's run: a fresh window, the paste, the command twice. Prints one line of name=value.
int runWindow(std::size_t size, bool korean, bool decoding, bool utf8, bool offerHere) {
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  auto* source = form.findChild<TextPane*>(decoding ? "mmDecode" : "mmEncode");
  auto* target = form.findChild<TextPane*>(decoding ? "mmEncode" : "mmDecode");
  auto* button = form.findChild<QPushButton*>(decoding ? "btnDeBase64"
                                              : utf8   ? "btnEnUTF8"
                                                       : "btnEnBase64");
  auto* lastJobLabel = form.findChild<QLabel*>("lblLastJob");
  PaintWatch lastJob(lastJobLabel);
  PaintWatch targetPaint(target->viewport());
  if (offerHere) QGuiApplication::clipboard()->setMimeData(new OfferedText(size, korean, decoding));
  settle(300);

  resetPeakResident();
  source->setFocus();
  const auto pasteStart = Clock::now();
  QTest::keyClick(source, Qt::Key_V, Qt::ControlModifier);
  const double paste = since(pasteStart);
  const double pastePeak = residentMiB("VmHWM:");
  if (offerHere) QGuiApplication::clipboard()->clear();
  settle(300);
  const double atClick = residentMiB("VmRSS:");
  const Timed cold = clickAndWait(button, lastJob, targetPaint);
  const double peak = residentMiB("VmHWM:");
  const double held = double(ReadPane(*source).size() + ReadPane(*target).size()) / double(kMiB);

  // The same command again on a cleared target (and last-job line, whose paint marks the end):
  // the window's memory is warm now.
  WritePane(*target, "");
  lastJobLabel->clear();
  settle(100);
  const Timed warm = clickAndWait(button, lastJob, targetPaint);

  // A 100 MiB single line: to its end, then one more character there.
  WritePane(*source, "");
  WritePane(*target, "");
  target->setText(QString(qsizetype(100 * kMiB), u'Q'));
  target->setFocus();
  target->viewport()->repaint();
  auto t = Clock::now();
  QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
  target->viewport()->repaint();
  const double toEnd = since(t);
  t = Clock::now();
  QTest::keyClick(target, Qt::Key_X);
  target->viewport()->repaint();
  const double typed = since(t);

  std::printf("lineEnd=%.5f lineTyped=%.5f ", toEnd, typed);
  std::printf(
      "paste=%.4f pastePeak=%.1f click=%.4f pane=%.4f idle=%.4f stall=%.4f warm=%.4f "
      "warmStall=%.4f peak=%.1f atClick=%.1f held=%.1f sourceChars=%lld\n",
      paste, pastePeak, cold.toLastJob, cold.toPane, cold.toIdle, cold.stall, warm.toLastJob,
      warm.stall, peak, atClick, held, (long long)source->length());
  return 0;
}

// The toolkit's widget in the panes' place: the paste into an upper one, then the command as the
// window runs it (read the text, encode, show the result in a lower one), timed from its start to
// the lower one's first paint, and the peak resident size over both.
int runPlain(std::size_t size, bool korean, bool offerHere) {
  QWidget window;
  window.resize(800, 560);
  QPlainTextEdit upper(&window), lower(&window);
  for (QPlainTextEdit* pane : {&upper, &lower}) {
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->resize(481, 209);
  }
  lower.move(0, 280);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  PaintWatch upperPaint(upper.viewport()), lowerPaint(lower.viewport());
  if (offerHere) QGuiApplication::clipboard()->setMimeData(new OfferedText(size, korean, false));
  settle(300);
  resetPeakResident();
  upper.setFocus();
  upperPaint.arm();
  auto t = Clock::now();
  QTest::keyClick(&upper, Qt::Key_V, Qt::ControlModifier);
  while (!upperPaint.painted()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const double paste = std::chrono::duration<double>(upperPaint.at() - t).count();
  if (offerHere) QGuiApplication::clipboard()->clear();
  settle(300);
  StallWatch stalls;
  stalls.start();
  lowerPaint.arm();
  t = Clock::now();
  {
    QString text = upper.toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    const std::string bytes = Utf16ToCodePage(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()), text.size()));
    text = QString();
    lower.setPlainText(QString::fromLatin1(Base64Encode(bytes)));
  }
  while (!lowerPaint.painted()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const double command = std::chrono::duration<double>(lowerPaint.at() - t).count();
  std::printf("paste=%.4f click=%.4f stall=%.4f peak=%.1f\n", paste, command, stalls.stop(),
              residentMiB("VmHWM:"));
  return 0;
}

struct Options {
  int runs = 5;
  std::vector<std::string> kinds{"ascii", "korean"};
  std::size_t mib = 100;
  bool plain = true;
  bool decoding = false;
  bool utf8 = false;
};

// One child process and its figures; empty when it failed or ran out of time.
std::map<std::string, double> runChild(const QStringList& arguments, bool offerHere,
                                       std::size_t size, bool korean, bool decoding,
                                       int limitSeconds) {
  // Under X this process offers the text, and serves it while the child pastes.
  if (!offerHere)
    QGuiApplication::clipboard()->setMimeData(new OfferedText(size, korean, decoding));
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QEventLoop loop;
  QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(limitSeconds * 1000, &loop, &QEventLoop::quit);
  child.start(QCoreApplication::applicationFilePath(), arguments);
  loop.exec();
  if (child.state() != QProcess::NotRunning) {
    child.kill();
    child.waitForFinished();
    return {};
  }
  if (!offerHere) QGuiApplication::clipboard()->clear();
  std::map<std::string, double> figures;
  std::istringstream out(child.readAllStandardOutput().toStdString());
  std::string field;
  while (out >> field) {
    const std::size_t eq = field.find('=');
    if (eq != std::string::npos) figures[field.substr(0, eq)] = std::stod(field.substr(eq + 1));
  }
  return figures;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Medians of each figure over the runs.
std::map<std::string, double> medians(const std::vector<std::map<std::string, double>>& runs) {
  std::map<std::string, std::vector<double>> all;
  for (const auto& run : runs)
    for (const auto& [name, value] : run) all[name].push_back(value);
  std::map<std::string, double> m;
  for (const auto& [name, values] : all) m[name] = median(values);
  return m;
}

std::vector<std::map<std::string, double>> runMany(const Options& o, const char* what,
                                                   const std::string& kind, std::size_t size,
                                                   bool offerHere) {
  QStringList arguments{QStringLiteral("--child"), QString::fromLatin1(what),
                        QString::fromStdString(kind), QString::number(qulonglong(size))};
  if (o.decoding) arguments << QStringLiteral("--decode");
  if (o.utf8) arguments << QStringLiteral("--utf8");
  if (offerHere) arguments << QStringLiteral("--offer");
  std::vector<std::map<std::string, double>> runs;
  for (int run = 0; run < o.runs; ++run) {
    auto figures = runChild(arguments, offerHere, size, kind == "korean", o.decoding, 120);
    if (!figures.empty()) runs.push_back(std::move(figures));
  }
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  const bool offerHere = QGuiApplication::platformName() != u"xcb" || args.contains("--offer");
  if (args.size() >= 5 && args[1] == u"--child") {
    const bool korean = args[3] == u"korean";
    const std::size_t size = std::size_t(args[4].toULongLong());
    std::fflush(stdout);
    return args[2] == u"plain" ? runPlain(size, korean, offerHere)
                               : runWindow(size, korean, args.contains("--decode"),
                                           args.contains("--utf8"), offerHere);
  }

  Options o;
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == u"--runs" && i + 1 < args.size()) {
      o.runs = std::max(1, args[++i].toInt());
    } else if (args[i] == u"--kinds" && i + 1 < args.size()) {
      o.kinds.clear();
      for (const QString& k : args[++i].split(u',')) o.kinds.push_back(k.toStdString());
    } else if (args[i] == u"--mib" && i + 1 < args.size()) {
      o.mib = std::size_t(std::max(1, args[++i].toInt()));
    } else if (args[i] == u"--no-plain") {
      o.plain = false;
    } else if (args[i] == u"--decode") {
      o.decoding = true;
    } else if (args[i] == u"--utf8") {
      o.utf8 = true;
    }
  }
  std::printf("platform %s, %d fresh windows per case, medians; %s, %zu MiB pasted as UTF-8\n",
              qPrintable(QGuiApplication::platformName()), o.runs,
              o.decoding ? "\"Base64 to\" on its Base64 text"
              : o.utf8   ? "\"UTF8\""
                         : "\"to Base64\"",
              o.mib);
  for (const std::string& kind : o.kinds) {
    const auto big = medians(runMany(o, "window", kind, o.mib * kMiB, offerHere));
    const auto small = medians(runMany(o, "window", kind, 1024, offerHere));
    if (big.empty() || small.empty()) {
      std::printf("%-6s: the window's runs failed\n", kind.c_str());
      continue;
    }
    std::printf(
        "%-6s cold: click to last-job line %.3f s net of 1 KiB (%.3f - %.3f), to the pane %.3f s; "
        "longest stall %.3f s; peak resident over paste and command %.0f MiB (paste %.0f, %.0f at "
        "the click; "
        "both panes hold %.0f MiB as the commands read them); warm (a second command) %.3f s net, "
        "stall %.3f s; paste %.2f s\n",
        kind.c_str(), big.at("click") - small.at("click"), big.at("click"), small.at("click"),
        big.at("pane") - small.at("pane"), big.at("stall"), big.at("peak"), big.at("pastePeak"),
        big.at("atClick"), big.at("held"), big.at("warm") - small.at("warm"), big.at("warmStall"),
        big.at("paste"));
    if (kind == o.kinds.front())
      std::printf(
          "a 100 MiB single line: Ctrl+End and repaint %.2f ms, typing a character there and "
          "repaint %.2f ms\n",
          big.at("lineEnd") * 1e3, big.at("lineTyped") * 1e3);
    std::fflush(stdout);
    if (!o.plain || o.decoding || o.utf8) continue;
    const auto plainRuns = runMany(o, "plain", kind, o.mib * kMiB, offerHere);
    const auto plainSmall = medians(runMany(o, "plain", kind, 1024, offerHere));
    if (plainRuns.empty() || plainSmall.empty()) {
      std::printf("%-6s QPlainTextEdit: not done within two minutes, stopped\n", kind.c_str());
    } else {
      const auto plain = medians(plainRuns);
      std::printf(
          "%-6s QPlainTextEdit in the panes' place: the command %.3f s net of 1 KiB, longest stall "
          "%.3f s; peak resident %.0f MiB; paste %.2f s\n",
          kind.c_str(), plain.at("click") - plainSmall.at("click"), plain.at("stall"),
          plain.at("peak"), plain.at("paste"));
    }
    std::fflush(stdout);
  }
  return 0;
}
