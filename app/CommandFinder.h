#pragma once

// A command found by typing: Ctrl+K or F1 opens a small field over the window that lists the
// commands whose caption, command-line name, button name or last-job text hold what is typed
// (commands/CommandSearch.h). Up and Down choose, Enter or a click runs the chosen command
// through the window's one entry point, as its button does, and Escape closes. It lies over the
// window's controls and moves none of them; it closes when the focus goes elsewhere.
//
// "What is this?": while nothing is typed and the lower pane holds a text, the list begins with
// every decoder, those that accept the text first, each with the start of its result or what
// stopped it (commands/Identify.h), so that Enter decodes the text as the likeliest decoder
// does.

#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/CommandTable.h"
#include "commands/Identify.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace zelvora {

class CommandFinder : public QFrame {
  Q_OBJECT

 public:
  // What the decoders make of the lower pane's text, or nullopt when it is empty.
  using Identifier = std::function<std::optional<Identification>()>;

  // Runs a command on a file the user chooses; `toFile`: its result to a file too.
  using FileRunner = std::function<void(const Command&, bool toFile)>;

  // Lies over `window`, and hands the chosen command to `run` (Enter, a click) or to `runOnFile`
  // (Shift+Enter; Ctrl+Shift+Enter with its result to a file); asks `identify` each time it
  // opens.
  CommandFinder(QWidget& window, std::function<void(const Command&)> run, Identifier identify,
                FileRunner runOnFile);

  // Shows the field over the window with the focus in it, every command listed and the first
  // one chosen; when it is open already, selects what was typed.
  void open();
  // Hides it and gives the focus back to the control that had it.
  void dismiss();

  // What the list says of a command: its caption, its command-line name, the panes it reads and
  // writes and its last-job text, as many of them as it has, so that two commands of the same
  // caption read apart.
  static QString Describe(const Command& command);
  // A decoder's row of "what is this?": its caption and name, and what it made of the text.
  static QString DescribeReading(const DecoderReading& reading);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refill();
  void choose(int row);
  void runChosen(bool onFile = false, bool toFile = false);
  void placeOverWindow();

  QWidget& window_;
  std::function<void(const Command&)> run_;
  Identifier identify_;
  FileRunner runOnFile_;
  std::optional<Identification> identified_;
  QLineEdit* field_;
  QLabel* what_;
  QListWidget* list_;
  std::vector<const Command*> shown_;
  QPointer<QWidget> focusBefore_;
};

}  // namespace zelvora
