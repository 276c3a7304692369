#pragma once

// A command found by typing: Ctrl+K or F1 opens a small field over the window that lists the
// commands whose caption, command-line name, button name or last-job text hold what is typed
// (commands/CommandSearch.h). Up and Down choose, Enter or a click runs the chosen command
// through the window's one entry point, as its button does, and Escape closes. It lies over the
// window's controls and moves none of them; it closes when the focus goes elsewhere.

#include <QFrame>
#include <QPointer>
#include <functional>
#include <vector>

#include "commands/CommandTable.h"

class QLineEdit;
class QListWidget;

namespace zelvora {

class CommandFinder : public QFrame {
  Q_OBJECT

 public:
  // Lies over `window`, and hands the chosen command to `run`.
  CommandFinder(QWidget& window, std::function<void(const Command&)> run);

  // Shows the field over the window with the focus in it, every command listed and the first
  // one chosen; when it is open already, selects what was typed.
  void open();
  // Hides it and gives the focus back to the control that had it.
  void dismiss();

  // What the list says of a command: its caption, its command-line name, the panes it reads and
  // writes and its last-job text, as many of them as it has, so that two commands of the same
  // caption read apart.
  static QString Describe(const Command& command);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refill();
  void choose(int row);
  void runChosen();
  void placeOverWindow();

  QWidget& window_;
  std::function<void(const Command&)> run_;
  QLineEdit* field_;
  QListWidget* list_;
  std::vector<const Command*> shown_;
  QPointer<QWidget> focusBefore_;
};

}  // namespace zelvora
