#pragma once

// The application object: its title (the program file's name by the title rule) captions every
// dialog, it names the desktop entry it belongs to, its style is FormStyle, and an error that
// escapes an event handler is shown in the error box instead of ending the program.

#include <QApplication>

namespace zelvora {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// True when the toolkit has somewhere to show windows: an X display, a Wayland display, or a
// platform named in QT_QPA_PLATFORM (offscreen, for the tests).
bool DisplayAvailable();

}  // namespace zelvora
