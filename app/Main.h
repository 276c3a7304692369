#pragma once

// Unit Main: the main window TForm1, built from its description Main.ui. Each command button is
// wired to its row of the command table by the button's object name, and its click hands the row
// to the runner.

#include <QColor>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/CommandWait.h"
#include "app/PaneFiles.h"
#include "app/textview/TextContent.h"
#include "commands/CommandTable.h"
#include "commands/Identify.h"
#include "commands/Runner.h"

class QPushButton;
class QFileInfo;
class QUrl;

namespace Ui {
class TForm1;
}

namespace zelvora {

class CommandFinder;
class WindowKeys;
class PaneWrite;
class TextPane;

class TForm1 : public QWidget, public FrontEnd {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Runs one row of the command table against this window: the one entry point of every
  // command handler. Input aimed at the window while it runs is dropped (CommandWait.h).
  void runCommand(const Command& command);

  // Runs the row on the bytes of the file at `path` instead of its source pane (a file dropped on
  // its button, Shift+Enter in the command search): FileCommand.h says where the result goes;
  // `toFile`, to a file the user names whatever its size.
  void runCommandOnFile(const Command& command, const QString& path, bool toFile = false);

  // The window's designed place, the top left of its outer frame.
  static constexpr QPoint kDesignedPlace{537, 134};

  // A pane's text as the commands read it, and a write as a command's result is written.
  std::string readPane(Pane pane);
  void writePane(Pane pane, std::string_view bytes);

  // The runner's view of the window. The source: the pane's text, held while the command runs
  // (read on the worker thread).
  std::string_view holdSource(Pane pane) override;
  void releaseSource(std::size_t offset) override;
  // The target: the whole result, written at once (its text built on the worker thread).
  void writeTarget(Pane pane, std::string_view bytes) override;
  void writeWholeTarget(Pane pane, std::string&& bytes) override;
  // The user: the key field, the dialogs, the last-job line, the shell's own buttons.
  std::string readKeyField() override;
  void showMessage(std::string_view utf8) override;
  // A refusal's message in the message dialog, the other failures in the error box, worded in
  // the window's language (FailureWords.h).
  void showFailure(const Failure& failure) override;
  void setLastJob(std::string_view utf8) override;
  void showAbout() override;
  void closeWindow() override;
  void openHomepage() override;
  // On a worker thread, with a progress dialog after a while (CommandWait.h).
  void runTransformation(const std::function<void()>& work) override;

  // Opens a file into the pane, as "Open File...", a drop and a file named on the command line
  // do: its text in `charset` (empty: the likeliest, PaneFiles.h) as a paste of it would be
  // written, or an error box naming the file and the reason and the pane left as it was. A large
  // file is read on the worker thread, with the progress dialog and its Cancel, after which the
  // pane is as it was. The last-job line stays.
  void loadFile(TextPane& pane, const QString& path, const std::string& charset = {});
  void loadFile(Pane pane, const QString& path) { loadFile(paneWidget(pane), path); }
  // Saves the pane's text, as a command reads it, to the file in `encoding` (by default the one
  // the pane's text came in from a file, else the locale's set with LF); a failure is told in
  // the error box and leaves the old file whole, as a cancelled save does.
  void saveFile(TextPane& pane, const QString& path,
                const std::optional<FileEncoding>& encoding = std::nullopt);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // What the decoders make of the start of the lower pane (on the worker), or nullopt for an
  // empty pane.
  std::optional<Identification> identifyLowerPane();
  // A check refused the source pane: the pane selects the first character it refused, if one is
  // to blame, and takes the focus.
  void selectRefused(const Refusal& refusal);
  // The window has been created: its place, the key field's first text, the focus.
  void FormCreate();
  // A key went down in a pane. `key` is the key's code (the letters' upper-case ASCII codes);
  // a handler that sets it to 0 keeps the pane from processing the key.
  void mmEncodeKeyDown(TextPane& sender, std::uint16_t& key, Qt::KeyboardModifiers shift);
  void mmDecodeKeyDown(TextPane& sender, std::uint16_t& key, Qt::KeyboardModifiers shift);

  // Each command button's click (the handler btnEnBase64Click, BitBtn15Click ...) runs its row.
  void connectCommandButtons();
  TextPane& paneWidget(Pane pane);
  // Makes the window no larger than the screen of its designed place leaves room for in the
  // outer frame `frame`, and moves it the least that keeps that frame whole on the screen, from
  // the designed place.
  void placeOnScreen(const QMargins& frame);
  // Places the window again in the frame the window system gave it, once that is known.
  void placeInRealFrame();
  // The foregrounds of the controls whose backgrounds the layout fixes, made to read on them.
  void applyFixedColours();
  // The pane's context-menu entries "Open File..." and "Save As...", and its file drops. The
  // dialogs run once the menu has closed, outside its own event handling: the menu deletes
  // itself when it closes.
  void addFileActions(TextPane& pane);
  void askAndOpen(TextPane& pane);
  // Where a result goes as bytes, asked of the user in a dialog titled `title` that proposes
  // `name` in the folder last used (else `folder`); nothing when cancelled.
  std::optional<QString> askResultFile(const QString& title, const QString& folder,
                                       const QString& name);
  // A result written to a pane with a zero byte, which the pane shows up to that byte: the user
  // is told where it was cut and may save the whole of it to a file. Once the command has ended.
  void offerWholeResult();
  // A file chosen to run the command on, from Ctrl+K.
  void askAndRunOnFile(const Command& command, bool toFile);
  // A drop of one file on a command button runs its row on the file.
  bool buttonDrop(QPushButton& button, QEvent* event);
  void askAndSave(TextPane& pane);
  void filesDropped(TextPane& pane, const QList<QUrl>& files);
  // Runs the steps of opening or saving a file as a command runs: the wait cursor, input to the
  // window dropped, the progress dialog (named `caption`) from the delay on; the steps run their
  // long parts with wait_.run().
  void runFileWork(const QString& caption, const std::function<void()>& steps);
  // Runs a whole file's `write` on the worker inside a file phase called "Save As"; a failure
  // (`noMemory` when memory ran out) goes to the error box, a note on what the new file could
  // not keep to a message. True when the file is in place.
  bool writeFileTelling(const QFileInfo& info, const QString& noMemory,
                        const std::function<FileWrite()>& write);

  // What the window knows of where a pane's text came from: the file it was opened from and how
  // that file was written, or the command that wrote it. Save As... proposes them.
  struct PaneOrigin {
    QString fileName;  // the name Save As... suggests; empty: "text.txt"
    std::optional<FileEncoding> encoding;
    bool lostCharacters = false;  // the file has characters the pane shows as "?"
  };
  PaneOrigin& originOf(const TextPane& pane);
  // A command's result is the pane's text now: Save As... names it after the command.
  void commandWrote(Pane pane);
  // The pane takes the text prepared on the worker; the text it gave up is freed on the worker.
  void finishWrite(PaneWrite& write);
  // Closes the window when a close came while a command or a file's work ran.
  void closeIfAsked();

  std::unique_ptr<Ui::TForm1> ui_;
  CommandEnvironment environment_;
  CommandWait wait_{*this};
  const Command* running_ = nullptr;  // the command whose transformation runs
  ByteBlock heldSource_;              // its source pane's text
  ByteBlock releasedSource_;          // the same once released, freed while the result is built
  bool closeWhenDone_ = false;        // a close came while a transformation ran
  bool placedWithFrame_ = false;      // placed again once the window's frame was known
  QSize designedClient_;              // the client area's size in the layout
  CommandFinder* finder_ = nullptr;   // the command found by typing (Ctrl+K, F1)
  WindowKeys* keys_ = nullptr;        // the pane menu's keys, Ctrl+Z after a command
  QColor keyColour_;                  // the key field's text colour in the layout
  PaneOrigin upperOrigin_, lowerOrigin_;
  // The last result written to a pane, whole, when it held a zero byte at `zeroAt`.
  struct CutResult {
    std::string bytes;
    std::size_t zeroAt = 0;
    QString caption;  // the command's
    QString name;     // the file name proposed for it
  };
  std::optional<CutResult> cutResult_;
  // The folder of the last file opened or saved in this run, or chosen in a file dialog.
  QString lastFolder_;
};

}  // namespace zelvora
