// The window as a user meets it with a large text, one command of each family: a fresh window, a
// paste of 100 MiB into the source pane (Ctrl+V), a click on the command's button, timed from the
// click to the last-job line's first paint, with the longest stall of the GUI thread in between
// (a timer on it that ticks every 5 ms notes the longest gap between ticks) and the peak
// resident size over the paste and the command. Each run is a process of its own, so each is
// the first command of a fresh window. Beside each run, interleaved, zelvora-cli runs the same
// command on the same bytes (the source pane's, from a file, its output to /dev/null), timed as
// a process with its peak resident size. The figures are medians over the runs, held to the
// window's targets: at most 1.5 times the command line's time plus 0.05 s, a peak of at most 1.3
// times the bytes both panes hold plus 200 MiB, no stall over 16 ms. Then, for "to Base64", the
// toolkit's QPlainTextEdit pasting the same text and showing the same result, and Ctrl+End and
// typing at the end of a line of 100 MiB.
//
//   QT_QPA_PLATFORM=offscreen build/bench/pane_bench
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/bench/pane_bench     (the paste comes over X)
//   options: --runs N (5), --mib N (100), --rows a,b,... (the rows' short names, as listed),
//            --no-plain, --cli PATH (build/cli/zelvora-cli beside this program's folder)
//
// Under X the text is offered on the clipboard by this process and pasted by the child's
// window, so it arrives as a paste from another program does; offscreen the child offers it
// itself, made afresh from UTF-8 on each request, as the X transfer hands it over.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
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
#include <random>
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

// What a row pastes.
enum class Source {
  ascii,           // lines of 78 ASCII letters and CR LF
  korean,          // lines of 78 Korean syllables and CR LF (three bytes each in UTF-8, two in
                   // the pane code page)
  base64OfKorean,  // the Base64 of the Korean text's bytes in the pane code page, one line
  base64OfAscii,   // the Base64 of the ASCII text, one line
  zerosAndNumber,  // leading zeros, then a decimal number of 78,914 digits, one line
};

struct Row {
  const char* name;     // short name for --rows
  const char* caption;  // as the table names it
  const char* button;
  const char* command;  // zelvora-cli's name for it
  Source source;
};

const Row kRows[] = {
    {"base64", "to Base64 (ASCII)", "btnEnBase64", "base64-encode", Source::ascii},
    {"base16", "Base16 encode", "btnEnBase16", "base16-encode", Source::ascii},
    {"base8", "Base8 encode", "btnEnBase8", "base8-encode", Source::ascii},
    {"base64-to", "Base64 to, writing Korean to the upper pane", "btnDeBase64", "base64-decode",
     Source::base64OfKorean},
    {"utf8", "UTF8 encode, Korean", "btnEnUTF8", "utf8-encode", Source::korean},
    // The two Korean rows' ASCII twins, for the cost of the code page beside the same command.
    {"base64-to-ascii", "Base64 to, writing ASCII to the upper pane", "btnDeBase64",
     "base64-decode", Source::base64OfAscii},
    {"utf8-ascii", "UTF8 encode, ASCII", "btnEnUTF8", "utf8-encode", Source::ascii},
    {"xor", "XOR hex encrypt", "btnEnXORKeyHex", "xor-hex-encrypt", Source::ascii},
    {"rc4", "RC4 encrypt", "btnEnRC4", "rc4-encrypt", Source::ascii},
    {"crc32", "CRC-32", "btnEnCRC32", "crc32", Source::ascii},
    {"binary", "int to binary, leading zeros and a 78,914-digit number", "btnEnBinary",
     "int-to-binary", Source::zerosAndNumber},
};

const Row* findRow(const std::string& name) {
  for (const Row& row : kRows)
    if (name == row.name) return &row;
  return nullptr;
}

// `size` bytes of UTF-8 text in lines of 78 characters and CR LF: ASCII letters, or Korean
// syllables.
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

// The text a row pastes, as UTF-8 (its bytes in the pane code page are the same but for Korean).
std::string pastedText(Source source, std::size_t size) {
  switch (source) {
    case Source::ascii:
      return makeUtf8Text(size, false);
    case Source::korean:
      return makeUtf8Text(size, true);
    case Source::base64OfKorean:
      return Base64Encode(paneBytesOf(makeUtf8Text(size, true)));
    case Source::base64OfAscii:
      return Base64Encode(makeUtf8Text(size, false));
    case Source::zerosAndNumber: {
      constexpr std::size_t kDigits = 78914;
      std::string text(size > kDigits ? size - kDigits : 0, '0');
      // A number of 78,914 digits that starts "10" is below 2^262144 (about 1.6 * 10^78913), the
      // largest the radix commands take, and the check converts it to tell.
      std::mt19937 rng(42);
      text += "10";
      for (std::size_t i = 2; i < kDigits; ++i) text += char('0' + rng() % 10);
      return text;
    }
  }
  return {};
}

// A text on the clipboard as another program offers it: handed over afresh on each request, as
// the bytes of UTF-8 the X transfer hands over, or converted from them as the toolkit converts
// text, and held nowhere in between.
class OfferedText : public QMimeData {
 public:
  OfferedText(Source source, std::size_t size) : source_(source), size_(size) {}
  QStringList formats() const override {
    return {QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8")};
  }
  bool hasFormat(const QString& type) const override { return formats().contains(type); }

 protected:
  QVariant retrieveData(const QString& type, QMetaType) const override {
    if (!hasFormat(type)) return {};
    const std::string bytes = pastedText(source_, size_);
    if (type == u"text/plain;charset=utf-8")
      return QByteArray(bytes.data(), qsizetype(bytes.size()));
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  }

 private:
  Source source_;
  std::size_t size_;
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
// target pane have painted. Seconds from the click to the last-job line, and the longest stall.
struct Timed {
  double toLastJob = 0, stall = 0;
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
  timed.stall = stalls.stop();
  timed.toLastJob = std::chrono::duration<double>(lastJob.at() - t).count();
  return timed;
}

// A child's run of a row: a fresh window, the paste, the command. Prints one line of name=value.
int runWindow(const Row& row, std::size_t size, bool offerHere) {
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  auto* button = form.findChild<QPushButton*>(row.button);
  const Command* command = FindCommand(row.button);
  if (button == nullptr || command == nullptr) return 1;
  const bool fromLower = command->source == Pane::decode;
  auto* source = form.findChild<TextPane*>(fromLower ? "mmDecode" : "mmEncode");
  auto* target = form.findChild<TextPane*>(fromLower ? "mmEncode" : "mmDecode");
  auto* lastJobLabel = form.findChild<QLabel*>("lblLastJob");
  PaintWatch lastJob(lastJobLabel);
  PaintWatch targetPaint(target->viewport());
  if (offerHere) QGuiApplication::clipboard()->setMimeData(new OfferedText(row.source, size));
  settle(300);

  resetPeakResident();
  source->setFocus();
  const auto pasteStart = Clock::now();
  QTest::keyClick(source, Qt::Key_V, Qt::ControlModifier);
  const double paste = since(pasteStart);
  const double pastePeak = residentMiB("VmHWM:");
  if (offerHere) QGuiApplication::clipboard()->clear();
  settle(300);
  const Timed timed = clickAndWait(button, lastJob, targetPaint);
  const double peak = residentMiB("VmHWM:");
  const double held = double(source->bytes().size() + target->bytes().size()) / double(kMiB);
  std::printf("paste=%.4f pastePeak=%.1f click=%.4f stall=%.4f peak=%.1f held=%.1f\n", paste,
              pastePeak, timed.toLastJob, timed.stall, peak, held);
  return 0;
}

// A 100 MiB single line: to its end, then one more character there, each with its repaint.
int runLongLine() {
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  auto* pane = form.findChild<TextPane*>("mmDecode");
  pane->setText(QString(qsizetype(100 * kMiB), u'Q'));
  pane->setFocus();
  pane->viewport()->repaint();
  auto t = Clock::now();
  QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
  pane->viewport()->repaint();
  const double toEnd = since(t);
  t = Clock::now();
  QTest::keyClick(pane, Qt::Key_X);
  pane->viewport()->repaint();
  std::printf("lineEnd=%.5f lineTyped=%.5f\n", toEnd, since(t));
  return 0;
}

// The toolkit's widget in the panes' place: the paste into an upper one, then "to Base64" as the
// window runs it (read the text, encode, show the result in a lower one), timed from its start to
// the lower one's first paint, and the peak resident size over both.
int runPlain(std::size_t size, bool offerHere) {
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
  if (offerHere) QGuiApplication::clipboard()->setMimeData(new OfferedText(Source::ascii, size));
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
  std::size_t mib = 100;
  std::vector<const Row*> rows;
  bool plain = true;
  QString cli;
};

using Figures = std::map<std::string, double>;

// One child process and its figures; empty when it failed or ran out of time.
Figures runChild(const QStringList& arguments, bool offerHere, Source source, std::size_t size,
                 int limitSeconds) {
  // Under X this process offers the text, and serves it while the child pastes.
  if (!offerHere) QGuiApplication::clipboard()->setMimeData(new OfferedText(source, size));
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
  Figures figures;
  std::istringstream out(child.readAllStandardOutput().toStdString());
  std::string field;
  while (out >> field) {
    const std::size_t eq = field.find('=');
    if (eq != std::string::npos) figures[field.substr(0, eq)] = std::stod(field.substr(eq + 1));
  }
  return figures;
}

// zelvora-cli on the bytes in `input`, its output to /dev/null: seconds and peak resident MiB.
Figures runCli(const QString& cli, const char* command, const std::string& input) {
  const QByteArray program = cli.toLocal8Bit();
  const auto t = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
    execl(program.constData(), program.constData(), command, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return {};
  return {{"seconds", since(t)}, {"peak", double(usage.ru_maxrss) / 1024.0}};
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Medians of each figure over the runs.
Figures medians(const std::vector<Figures>& runs) {
  std::map<std::string, std::vector<double>> all;
  for (const auto& run : runs)
    for (const auto& [name, value] : run) all[name].push_back(value);
  Figures m;
  for (const auto& [name, values] : all) m[name] = median(values);
  return m;
}

QStringList childArguments(const char* what, const Row* row, std::size_t size, bool offerHere) {
  QStringList arguments{QStringLiteral("--child"), QString::fromLatin1(what),
                        QString::fromLatin1(row != nullptr ? row->name : "-"),
                        QString::number(qulonglong(size))};
  if (offerHere) arguments << QStringLiteral("--offer");
  return arguments;
}

// A row: its runs, the window's and the command line's interleaved, and its line of figures.
void benchRow(const Options& o, const Row& row, bool offerHere) {
  const std::size_t size = o.mib * kMiB;
  const std::string input = QDir::tempPath().toStdString() + "/pane_bench_source";
  {
    const std::string pasted = pastedText(row.source, size);
    std::ofstream(input, std::ios::binary) << paneBytesOf(pasted);
  }
  std::vector<Figures> window, cli;
  for (int run = 0; run < o.runs; ++run) {
    Figures w =
        runChild(childArguments("window", &row, size, offerHere), offerHere, row.source, size, 120);
    if (!w.empty()) window.push_back(std::move(w));
    Figures c = runCli(o.cli, row.command, input);
    if (!c.empty()) cli.push_back(std::move(c));
  }
  std::remove(input.c_str());
  if (window.empty() || cli.empty()) {
    std::printf("%-56s the %s runs failed\n", row.caption, window.empty() ? "window's" : "CLI's");
    return;
  }
  const Figures w = medians(window), c = medians(cli);
  const double ratio = w.at("click") / c.at("seconds");
  const bool inTime = w.at("click") <= 1.5 * c.at("seconds") + 0.05;
  const bool inMemory = w.at("peak") <= 1.3 * w.at("held") + 200;
  const bool smooth = w.at("stall") <= 0.016;
  std::printf(
      "%-56s window %.3f s, CLI %.3f s, ratio %.1f (%s); window peak %.0f MiB for %.0f MiB held "
      "(%s), CLI peak %.0f MiB; longest stall %.1f ms (%s); paste %.2f s, its peak %.0f MiB\n",
      row.caption, w.at("click"), c.at("seconds"), ratio, inTime ? "within 1.5x + 0.05 s" : "SLOW",
      w.at("peak"), w.at("held"), inMemory ? "within 1.3x + 200" : "OVER", c.at("peak"),
      w.at("stall") * 1e3, smooth ? "within 16 ms" : "STALLS", w.at("paste"), w.at("pastePeak"));
  std::fflush(stdout);
}

void benchPlainAndLongLine(const Options& o, bool offerHere) {
  std::vector<Figures> plainRuns, lineRuns;
  for (int run = 0; run < o.runs; ++run) {
    if (o.plain) {
      Figures p = runChild(childArguments("plain", nullptr, o.mib * kMiB, offerHere), offerHere,
                           Source::ascii, o.mib * kMiB, 120);
      if (!p.empty()) plainRuns.push_back(std::move(p));
    }
    Figures l =
        runChild(childArguments("line", nullptr, 0, offerHere), offerHere, Source::ascii, 0, 120);
    if (!l.empty()) lineRuns.push_back(std::move(l));
  }
  if (o.plain && plainRuns.empty()) {
    std::printf("QPlainTextEdit in the panes' place: not done within two minutes, stopped\n");
  } else if (o.plain) {
    const Figures p = medians(plainRuns);
    std::printf(
        "QPlainTextEdit in the panes' place, to Base64 (ASCII): the command %.3f s, longest stall "
        "%.3f s; peak resident %.0f MiB; paste %.2f s\n",
        p.at("click"), p.at("stall"), p.at("peak"), p.at("paste"));
  }
  if (!lineRuns.empty()) {
    const Figures l = medians(lineRuns);
    std::printf(
        "a 100 MiB single line: Ctrl+End and repaint %.2f ms, typing a character there and "
        "repaint %.2f ms\n",
        l.at("lineEnd") * 1e3, l.at("lineTyped") * 1e3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  const bool offerHere = QGuiApplication::platformName() != u"xcb" || args.contains("--offer");
  if (args.size() >= 5 && args[1] == u"--child") {
    std::fflush(stdout);
    if (args[2] == u"plain") return runPlain(std::size_t(args[4].toULongLong()), offerHere);
    if (args[2] == u"line") return runLongLine();
    const Row* row = findRow(args[3].toStdString());
    return row == nullptr ? 1 : runWindow(*row, std::size_t(args[4].toULongLong()), offerHere);
  }

  Options o;
  o.cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/zelvora-cli");
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == u"--runs" && i + 1 < args.size()) {
      o.runs = std::max(1, args[++i].toInt());
    } else if (args[i] == u"--mib" && i + 1 < args.size()) {
      o.mib = std::size_t(std::max(1, args[++i].toInt()));
    } else if (args[i] == u"--rows" && i + 1 < args.size()) {
      for (const QString& name : args[++i].split(u',')) {
        const Row* row = findRow(name.toStdString());
        if (row == nullptr) {
          std::fprintf(stderr, "pane_bench: no row %s\n", qPrintable(name));
          return 64;
        }
        o.rows.push_back(row);
      }
    } else if (args[i] == u"--no-plain") {
      o.plain = false;
    } else if (args[i] == u"--cli" && i + 1 < args.size()) {
      o.cli = args[++i];
    }
  }
  if (o.rows.empty())
    for (const Row& row : kRows) o.rows.push_back(&row);
  std::printf("platform %s, %d fresh windows per row, medians; %zu MiB pasted as UTF-8; %s\n",
              qPrintable(QGuiApplication::platformName()), o.runs, o.mib, qPrintable(o.cli));
  for (const Row* row : o.rows) benchRow(o, *row, offerHere);
  benchPlainAndLongLine(o, offerHere);
  return 0;
}
