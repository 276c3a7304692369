#include "app/Application.h"

#include <QFile>
#include <QFontDatabase>
#include <QSemaphore>
#include <QThreadPool>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "BuildSettings.h"
#include "app/common/Dialogs.h"
#include "app/common/FormStyle.h"
#include "codecs/CodePage.h"
#include "codecs/Parallel.h"
#include "commands/ApplicationTitle.h"
#include "commands/QuotedName.h"
#include "commands/Runner.h"

namespace zelvora {

namespace {

// The layout is drawn in Tahoma and the About window in MS Sans Serif. Debian's fonts-wine ships
// fonts of the same names and metrics in a folder fontconfig does not search; without them the
// wider fallback cuts labels of fixed width ("XOR public key : ").
void addLayoutFonts() {
  const QStringList known = QFontDatabase::families();
  for (const auto& [family, file] :
       {std::pair{"Tahoma", "tahoma.ttf"}, std::pair{"Tahoma", "tahomabd.ttf"},
        std::pair{"MS Sans Serif", "ms_sans_serif.ttf"}}) {
    const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(file);
    if (!known.contains(QLatin1String(family)) && QFile::exists(path)) {
      QFontDatabase::addApplicationFont(path);
    }
  }
}

// The toolkit fills large areas of a window on the threads of the global pool and waits until
// they are done; a thread the pool cannot start, when memory runs short, leaves that wait
// unended and the window hangs while it paints. So the pool's threads are started once, here,
// and never expire: a paint never has to start one.
void keepPaintThreads() {
  QThreadPool& pool = *QThreadPool::globalInstance();
  pool.setExpiryTimeout(-1);
  const int threads = pool.maxThreadCount();
  // Each task waits until all have begun, so that each one holds a thread of its own. The
  // semaphores outlive this function for a task that begins late.
  struct Start {
    QSemaphore begun, go;
  };
  const auto start = std::make_shared<Start>();
  for (int k = 0; k < threads; ++k) {
    pool.start([start] {
      start->begun.release();
      start->go.acquire();
    });
  }
  start->begun.tryAcquire(threads, 2000);
  start->go.release(threads);
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  addLayoutFonts();
  keepPaintThreads();
  StartParallelWorkers();
  setApplicationName(QString::fromStdString(ApplicationTitle(applicationFilePath().toStdString())));
  setApplicationVersion(QString::fromUtf8(settings::kVersion.data(),
                                          static_cast<qsizetype>(settings::kVersion.size())));
  // The desktop entry of this program: launchers and task bars pair its windows with it.
  setDesktopFileName(QString::fromUtf8(settings::kDesktopId.data(),
                                       static_cast<qsizetype>(settings::kDesktopId.size())));
  setStyle(new FormStyle(style()->name()));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    // A paste, a drop or an input method's text too large to take in; the pane is unchanged.
    ShowErrorBox(QCoreApplication::translate("zelvora::TApplication",
                                             "Not enough memory to take in the text."));
    return false;
  } catch (const std::exception& error) {
    // The message is bytes of the pane code page, as a routine raises it.
    ShowErrorBox(QString::fromStdU16String(CodePageToUtf16(ErrorBoxText(error.what()))));
    return false;
  }
}

namespace {

// The word in quotes for a message on the terminal, from the bytes it came as.
QString quotedWord(const QString& word) {
  return QString::fromStdString(QuotedWord(word.toLocal8Bit().toStdString()));
}

}  // namespace

StartupArguments ReadStartupArguments(const QStringList& arguments) {
  StartupArguments read;
  bool options = true;
  QStringList operands;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (options && argument == u"--") {
      options = false;
    } else if (options && (argument == u"--help" || argument == u"-h")) {
      read.help = true;
    } else if (options && argument.startsWith(u'-') && argument != u"-") {
      read.usageError = QStringLiteral("unknown option %1").arg(quotedWord(argument));
      return read;
    } else {
      operands << argument;
    }
  }
  if (operands.size() > 1) {
    read.usageError = QStringLiteral("one file at most (%1 were given)").arg(operands.size());
  } else if (!operands.isEmpty()) {
    read.file = operands.front();
  }
  return read;
}

QString StartupUsage(const QString& program) {
  return QStringLiteral("Usage: %1 [FILE]\nOpens the window, with FILE's text in the upper pane.")
      .arg(QString::fromStdString(QuotedName(program.toLocal8Bit().toStdString())));
}

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace zelvora
