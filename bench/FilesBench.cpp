// Opening and saving large files in the real main window, as "Open File..." and "Save As..." do
// once their dialog has been answered: for each case, the whole time, the longest time the
// window's event loop went without running (the largest gap between the ticks of a 5 ms timer
// on the GUI thread, from the call until 100 ms after it: the window's longest freeze), and the
// peak resident size of the process. Each file is opened twice into the upper pane (the second
// open replaces a pane that holds the first) and then saved with what Save As... proposes.
//
//   QT_QPA_PLATFORM=offscreen build/bench/files_bench           500 MiB files in /tmp
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/bench/files_bench --size 500
//   options: --size N (MiB of each file), --folder DIR (where the files are made)
//
// The file's reading, conversion and writing run on the worker thread; what the gaps show is
// the GUI thread's own part (handing the built text to the pane, the pane's measuring) and the
// 50 ms the window waits without its event loop before it shows progress.

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/Main.h"
#include "app/PaneBytes.h"
#include "app/about/About.h"
#include "app/textview/TextPane.h"

using namespace zelvora;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

double peakResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void resetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Lines of about 80 bytes of one repeated line, `size` bytes in all.
std::string linesOf(const std::string& line, std::size_t size) {
  std::string text;
  text.reserve(size + line.size());
  while (text.size() < size) text += line;
  text.resize(size - size % line.size());
  return text;
}

struct Measure {
  double seconds = 0;
  double longestGap = 0;  // seconds
  double peakMiB = 0;
};

// Runs `work` with a 5 ms timer ticking on the GUI thread, and returns the longest gap between
// its ticks until 100 ms after `work` has returned.
Measure measure(const std::function<void()>& work) {
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 longest = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  resetPeakResident();
  clock.start();
  tick.start(5);
  work();
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  QElapsedTimer after;
  after.start();
  while (after.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  tick.stop();
  return {seconds, static_cast<double>(longest) / 1e9, peakResidentMiB()};
}

void print(const char* name, const char* step, const Measure& m) {
  std::printf("%-28s %-14s %8.2f s   longest freeze %6.3f s   peak %7.0f MiB\n", name, step,
              m.seconds, m.longestGap, m.peakMiB);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t sizeMiB = 500;
  QString folderName;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0)
      sizeMiB = std::stoul(argv[++i]);
    else if (std::strcmp(argv[i], "--folder") == 0)
      folderName = QString::fromLocal8Bit(argv[++i]);
  }
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TApplication application(argc, argv);
  QTemporaryDir folder(folderName.isEmpty() ? QDir::tempPath() + "/files_bench-XXXXXX"
                                            : folderName + "/files_bench-XXXXXX");
  if (!folder.isValid()) {
    std::fprintf(stderr, "cannot make a folder for the files\n");
    return 1;
  }
  TForm1 form;
  TfrmAbout about;
  frmAbout = &about;
  form.show();
  QCoreApplication::processEvents();
  TextPane& upper = *form.findChild<TextPane*>(QStringLiteral("mmEncode"));

  const std::size_t size = sizeMiB * kMiB;
  const struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"ASCII lines", "The quick brown fox jumps over the lazy dog, 0123456789 ABCDEFGHIJKLMNOP\n"},
      {"Korean, UTF-8",
       "\xED\x95\x9C\xEA\xB8\x80 \xEB\xAC\xB8\xEC\x9E\x90\xEC\x97\xB4 "
       "\xED\x95\x9C\xEA\xB8\x80 \xEB\xAC\xB8\xEC\x9E\x90\xEC\x97\xB4 "
       "\xED\x95\x9C\xEA\xB8\x80 \xEB\xAC\xB8\xEC\x9E\x90\xEC\x97\xB4 abc\n"},
      {"Korean, CP949",
       "\xC7\xD1\xB1\xDB \xB9\xAE\xC0\xDA\xBF\xAD \xC7\xD1\xB1\xDB "
       "\xB9\xAE\xC0\xDA\xBF\xAD \xC7\xD1\xB1\xDB \xB9\xAE\xC0\xDA\xBF\xAD "
       "\xC7\xD1\xB1\xDB \xB9\xAE\xC0\xDA\xBF\xAD abc\r\n"},
  };
  std::printf("%zu MiB files, platform %s\n", sizeMiB, qPrintable(QGuiApplication::platformName()));
  for (const auto& c : cases) {
    const QString path = folder.filePath(QStringLiteral("in.txt"));
    {
      const std::string text = linesOf(c.line, size);
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly) ||
          file.write(text.data(), static_cast<qint64>(text.size())) !=
              static_cast<qint64>(text.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
      }
    }
    print(c.name, "open", measure([&] { form.loadFile(upper, path); }));
    print(c.name, "open again", measure([&] { form.loadFile(upper, path); }));
    const QString saved = folder.filePath(QStringLiteral("out.txt"));
    print(c.name, "save as", measure([&] { form.saveFile(upper, saved); }));
    const bool same = QFile(saved).size() == QFile(path).size();
    std::printf("%-28s saved file %s the opened one's size\n", c.name,
                same ? "has" : "DOES NOT HAVE");
    QFile::remove(saved);
    QFile::remove(path);
    upper.setPlainText(QString());
  }
  return 0;
}
