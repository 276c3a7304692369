#pragma once

// The one flow every command follows: empty-pane check, further checks, read the source,
// transform, write the target, set the last-job line. A front end (the main window, the command
// line) supplies the panes, the key field and the ways of speaking to the user.

#include <functional>
#include <string>
#include <string_view>

#include "commands/CommandTable.h"

namespace zelvora {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // The pane's whole text as bytes of the pane code page, lines joined by CR LF.
  virtual std::string readPane(Pane pane) = 0;
  // Replaces the pane's whole text (a window shows it up to its first zero byte).
  virtual void writePane(Pane pane, std::string_view bytes) = 0;
  virtual std::string readKeyField() = 0;
  // The message dialog; returns once the user has dismissed it. The text is UTF-8.
  virtual void showMessage(std::string_view utf8) = 0;
  // The error box; the text is bytes of the pane code page, the "." rule already applied.
  virtual void showError(std::string_view text) = 0;
  virtual void setLastJob(std::string_view utf8) = 0;
  // Runs the row's transformation and returns its result; exceptions pass through. A window may
  // run it on another thread and keep painting meanwhile, so long as it returns only once the
  // work has ended and lets nothing else happen in between.
  virtual std::string runTransformation(const std::function<std::string()>& work) { return work(); }
  virtual void showAbout() {}
  virtual void closeWindow() {}
  virtual void openHomepage() {}
};

enum class Outcome {
  done,       // the command ran to its end
  refused,    // a check failed and its message was shown
  failed,     // a routine raised an error, or memory ran out, and the error box was shown
  cancelled,  // the user ended the transformation (Cancelled); nothing was shown
};

// Runs one row against the front end. Nothing changes in the panes or the last-job line unless
// the outcome is `done`: a pane write that runs out of memory leaves the pane as it was (the
// front end's part) and is told in the error box like a routine's error.
Outcome RunCommand(const Command& command, FrontEnd& frontEnd, CommandEnvironment& environment);

// The error box's text for a routine's message: "." is appended when the last byte is above
// 0x2E; a message ending in ".", ",", "!", a space or any byte up to 0x2E is shown unchanged.
std::string ErrorBoxText(std::string_view message);

// The error box's texts when memory runs out: in reading the source pane, in the transformation
// of a source of `sourceBytes` bytes, in writing a result of `resultBytes` bytes.
std::string ReadOutOfMemoryText();
std::string TransformOutOfMemoryText(std::size_t sourceBytes);
std::string WriteOutOfMemoryText(std::size_t resultBytes);

// A fresh environment with the given RC4 key (each RC4 command sets up its key schedule from it).
CommandEnvironment MakeEnvironment(std::string rc4Key);

// The RC4Key setting of this build, as bytes.
std::string DefaultRc4Key();

}  // namespace zelvora
