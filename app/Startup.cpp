// Start-up: --help and --version answered without a display; then the application object, the
// translations of the user's language, the main window, the About window (created once, hidden),
// then the event loop until the main window closes. A file named on the command line is opened into
// the upper pane once the event loop runs, with the progress a large one needs.

#include <QLocale>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "BuildSettings.h"
#include "app/Application.h"
#include "app/Main.h"
#include "app/Translations.h"
#include "app/about/About.h"
#include "app/about/ZelvoraIcon.h"
#include "commands/QuotedName.h"

namespace {

// The exit statuses of a command line the program does not take and of an output that could not
// be written, as zelvora-cli's.
constexpr int kExitUsage = 64;
constexpr int kExitOutput = 74;

QString helpText(const char* program) {
  return zelvora::StartupUsage(QString::fromLocal8Bit(program)) +
         QStringLiteral(
             "\n\n"
             "  -h, --help     show this help and exit\n"
             "      --version  show the version and exit");
}

// Standard output is flushed; a write that failed is told and gives a failure.
int flushed(const char* program) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  const int error = errno;
  std::fprintf(stderr, "%s: standard output: %s\n", zelvora::QuotedName(program).c_str(),
               std::strerror(error));
  return kExitOutput;
}

// --help and --version are answered before anything of the toolkit starts, so that, as with a
// GNU program, neither needs a display. The first of them before "--" counts.
std::optional<int> answeredWithoutAWindow(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") {
      std::printf("%s\n", qPrintable(helpText(argv[0])));
      return flushed(argv[0]);
    }
    if (argument == "--version") {
      std::printf("zelvora (Zelvora) %.*s\n%.*s", int(zelvora::settings::kVersion.size()),
                  zelvora::settings::kVersion.data(), int(zelvora::settings::kVersionNotice.size()),
                  zelvora::settings::kVersionNotice.data());
      return flushed(argv[0]);
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = answeredWithoutAWindow(argc, argv)) return *status;
  if (!zelvora::DisplayAvailable()) {
    const std::string program = zelvora::QuotedName(argv[0]);
    std::fprintf(stderr,
                 "%s: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                 "set).\nRun it under a virtual X display: xvfb-run %s\n",
                 program.c_str(), program.c_str());
    return 1;
  }
  zelvora::TApplication application(argc, argv);
  const zelvora::StartupArguments arguments =
      zelvora::ReadStartupArguments(QCoreApplication::arguments());
  const QString usage = helpText(argv[0]);
  if (arguments.help) {
    std::printf("%s\n", qPrintable(usage));
    return flushed(argv[0]);
  }
  if (!arguments.usageError.isEmpty()) {
    std::fprintf(stderr, "%s: %s\n%s\n", zelvora::QuotedName(argv[0]).c_str(),
                 qPrintable(arguments.usageError), qPrintable(usage));
    return kExitUsage;
  }
  const zelvora::Translations translations(QLocale::system().uiLanguages(),
                                           zelvora::TranslationFolders());
  QGuiApplication::setWindowIcon(zelvora::zelvoraIcon());
  zelvora::TForm1 form;
  zelvora::TfrmAbout about;
  zelvora::frmAbout = &about;
  form.show();
  if (!arguments.file.isEmpty()) {
    QTimer::singleShot(
        0, &form, [&form, file = arguments.file] { form.loadFile(zelvora::Pane::encode, file); });
  }
  return application.exec();
}
