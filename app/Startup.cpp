// Start-up: the application object, the translations of the user's language, the main window,
// the About window (created once, hidden), then the event loop until the main window closes. A
// file named on the command line is opened into the upper pane once the event loop runs, with the
// progress a large one needs.

#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/Application.h"
#include "app/Main.h"
#include "app/Translations.h"
#include "app/about/About.h"
#include "app/about/ZelvoraIcon.h"
#include "commands/QuotedName.h"

namespace {

// The exit status of a command line the program does not take, as zelvora-cli's.
constexpr int kExitUsage = 64;

}  // namespace

int main(int argc, char** argv) {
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
  const QString usage = zelvora::StartupUsage(QString::fromLocal8Bit(argv[0]));
  if (arguments.help) {
    std::printf("%s\n", qPrintable(usage));
    return 0;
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
