#pragma once

// A command run on a file's bytes, as when the file is dropped on the command's button: the
// file is the source pane, read a piece at a time through the flow and the rows' streaming forms
// (files/FileSource.h), as zelvora-cli reads its FILE. A result the pane can hold (up to
// kLargestPaneResult bytes) goes to the target pane; a larger one goes to a file the user names,
// which takes its place only once the result is complete. The checks' messages, the error box
// and the last-job line are the window's: a file that cannot be read, or a result file that
// cannot be written, ends the command as an input or output failure (commands/Failure.h) told in
// the window's words.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/Runner.h"
#include "files/FileSource.h"

namespace zelvora {

class CommandWait;
class FileReplacement;

// The largest result a command on a file writes into a pane.
inline constexpr std::size_t kLargestPaneResult = std::size_t{64} << 20;

class FileCommand final : public FrontEnd {
 public:
  // `window` speaks to the user and takes a result for a pane; `wait` runs the work on the
  // worker; `askTarget` asks (on the GUI thread) where a result too large for a pane goes, and
  // gives nothing when the user cancels. `toFile`: the result goes to such a file whatever its
  // size.
  // `name`: the source file's, for the messages.
  FileCommand(FrontEnd& window, CommandWait& wait, FileSource& source, QString name,
              std::function<std::optional<QString>()> askTarget, bool toFile);
  ~FileCommand() override;

  // The flow ended as done: the result is put in its place (the pane, or the file committed).
  // Returns the file's name when the result went to one. Raises InputOutputError when the file
  // cannot take it, Cancelled when the user cancels.
  std::optional<QString> finish(Pane target);
  // How many bytes the result held.
  std::size_t resultBytes() const { return resultBytes_; }

  std::string_view holdSource(Pane pane) override;
  bool takesParts() const override { return true; }
  std::optional<std::string_view> sourceAtHand(Pane) override { return std::nullopt; }
  std::size_t pieceSize() const override { return kPiece; }
  std::size_t readSource(char* into, std::size_t room) override;
  void writeTarget(Pane pane, std::string_view bytes) override;
  std::string readKeyField() override { return window_.readKeyField(); }
  void showMessage(std::string_view utf8) override { window_.showMessage(utf8); }
  void showFailure(const Failure& failure) override { window_.showFailure(failure); }
  // Set once the result is in its place (finish()).
  void setLastJob(std::string_view utf8) override { lastJob_ = std::string(utf8); }
  void runTransformation(const std::function<void()>& work) override;

 private:
  static constexpr std::size_t kPiece = std::size_t{4} << 20;
  // Where the result goes once it is too large for the pane, asked of the user.
  void openTarget();
  [[noreturn]] void throwUnread(const SourceReadError& error) const;
  // Writes to the result file; raises InputOutputError.
  void writeToFile(std::string_view bytes);

  FrontEnd& window_;
  CommandWait& wait_;
  FileSource& source_;
  QString name_;
  std::function<std::optional<QString>()> askTarget_;
  bool toFile_;
  std::size_t read_ = 0;
  std::string held_;  // the result while it may go to the pane
  std::unique_ptr<FileReplacement> file_;
  QString fileName_;
  std::size_t resultBytes_ = 0;
  std::optional<std::string> lastJob_;
};

// The file at `path` opened for reading as a command's source, or nullopt and why not, as the
// end of a sentence that names the file (a folder, a file that cannot be opened).
std::optional<FileSource> OpenFileSource(const QString& path, QString& refusal);

}  // namespace zelvora
