// Start-up: the application object, the translations of the user's language, the main window,
// the About window (created once, hidden), then the event loop until the main window closes.

#include <QLocale>
#include <cstdio>

#include "app/Application.h"
#include "app/Main.h"
#include "app/Translations.h"
#include "app/about/About.h"
#include "app/about/ZelvoraIcon.h"

int main(int argc, char** argv) {
  if (!zelvora::DisplayAvailable()) {
    std::fprintf(stderr,
                 "%s: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                 "set).\nRun it under a virtual X display: xvfb-run %s\n",
                 argv[0], argv[0]);
    return 1;
  }
  zelvora::TApplication application(argc, argv);
  const zelvora::Translations translations(QLocale::system().uiLanguages(),
                                           zelvora::TranslationFolders());
  QGuiApplication::setWindowIcon(zelvora::zelvoraIcon());
  zelvora::TForm1 form;
  zelvora::TfrmAbout about;
  zelvora::frmAbout = &about;
  form.show();
  return application.exec();
}
