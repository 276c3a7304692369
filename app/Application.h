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

// What the window was asked to do on its command line (the toolkit's own options already taken
// out): `Zelvora [FILE]` opens FILE into the upper pane, as "Open File..." does; `--` ends the
// options. `usageError` says what is wrong with any other command line.
struct StartupArguments {
  QString file;        // empty: none
  QString usageError;  // empty: the arguments are fine
  bool help = false;   // --help: the usage is printed and the program ends
};
StartupArguments ReadStartupArguments(const QStringList& arguments);

// The usage line of the window's command line.
QString StartupUsage(const QString& program);

// True when the toolkit has somewhere to show windows: an X display, a Wayland display, or a
// platform named in QT_QPA_PLATFORM (offscreen, for the tests).
bool DisplayAvailable();

}  // namespace zelvora
