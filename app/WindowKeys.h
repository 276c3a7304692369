#pragma once

// Keys of the main window that no one control owns: the pane menu from the keyboard (the Menu
// key and Shift+F10 on a pane, as on other desktops), and Ctrl+Z right after a command, which
// undoes that command's write in its target pane wherever the focus is (on the button just
// clicked, in the other pane, in the key field).

#include <QObject>
#include <QPointer>

class QWidget;

namespace zelvora {

class TextPane;

class WindowKeys : public QObject {
 public:
  // Watches the keys aimed at `window` and its panes.
  WindowKeys(QWidget& window, TextPane& upper, TextPane& lower);

  // A command has just written `target`: until the text of either pane or the key field changes,
  // Ctrl+Z anywhere in the window undoes that write.
  void commandWrote(TextPane& target);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool isOurs(QObject* watched) const;

  QWidget& window_;
  QPointer<TextPane> lastWritten_;
};

}  // namespace zelvora
