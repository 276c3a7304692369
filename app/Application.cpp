#include "app/Application.h"

#include <cstdlib>
#include <exception>

#include "BuildSettings.h"
#include "app/Dialogs.h"
#include "app/commands/ApplicationTitle.h"
#include "app/commands/Runner.h"
#include "codecs/CodePage.h"

namespace zelvora {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromStdString(ApplicationTitle(applicationFilePath().toStdString())));
  setApplicationVersion(QString::fromUtf8(settings::kVersion.data(),
                                          static_cast<qsizetype>(settings::kVersion.size())));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    // The message is bytes of the pane code page, as a routine raises it.
    ShowErrorBox(QString::fromStdU16String(CodePageToUtf16(ErrorBoxText(error.what()))));
    return false;
  }
}

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace zelvora
