#pragma once

// The one flow every command follows, whichever front end runs it: empty-pane check, the row's
// further checks in order, read the source, transform, write the target, set the last-job line.
// A front end (the main window, the command line) supplies the panes, the key field and the ways
// of speaking to the user; it says whether it takes the result whole, once (the window), or in
// parts while the transformation runs (the command line, which streams a large source through in
// bounded memory wherever the row has a streaming form).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/CommandTable.h"
#include "commands/Streaming.h"

namespace zelvora {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The source pane's whole text as bytes of the pane code page, lines joined by CR LF. The
  // bytes stay valid until the command ends or releaseSource() lets them go.
  virtual std::string_view holdSource(Pane pane) = 0;

  // False: the result is handed to writeTarget() whole, once, after the transformation. True: it
  // is handed over in parts, in order, as the transformation makes them, from inside the work
  // given to runTransformation(); the source may then come in pieces too (below).
  virtual bool takesParts() const { return false; }
  // Asked only of a front end that takes parts, for a row that may read its source in pieces:
  // the whole source when it is at hand without being read into memory, or nullopt, and then
  // readSource() hands it over a piece at a time.
  virtual std::optional<std::string_view> sourceAtHand(Pane pane) { return holdSource(pane); }
  // How many bytes of a source that comes in pieces the flow reads before it transforms them,
  // and the size of a piece of a source at hand (a piece that holds no cut grows).
  virtual std::size_t pieceSize() const { return kStreamPiece; }
  // Reads up to `room` further bytes of the source into `into`; 0 at its end. Called only after
  // sourceAtHand() gave nullopt.
  virtual std::size_t readSource(char* into, std::size_t room) {
    (void)into, (void)room;
    return 0;
  }
  // The bytes of a held source, or of one at hand, before `offset` are no longer needed.
  virtual void releaseSource(std::size_t offset) { (void)offset; }
  // Writes into the target pane: the whole result, or one part of it, the first part replacing
  // the pane's text (a window shows it up to its first zero byte). A std::bad_alloc leaves the
  // pane as it was and is told as memory running out.
  virtual void writeTarget(Pane pane, std::string_view bytes) = 0;
  // The whole result, once, to a front end that does not take parts: the same as writeTarget(),
  // but the front end may use up the bytes' memory as it writes them.
  virtual void writeWholeTarget(Pane pane, std::string&& bytes) { writeTarget(pane, bytes); }

  virtual std::string readKeyField() = 0;
  // The message dialog; returns once the user has dismissed it. The text is UTF-8.
  virtual void showMessage(std::string_view utf8) = 0;
  // The error box; the text is bytes of the pane code page, the "." rule already applied.
  virtual void showError(std::string_view text) = 0;
  virtual void setLastJob(std::string_view utf8) = 0;
  // Runs the transformation; exceptions pass through. A window may run it on another thread and
  // keep painting meanwhile, so long as it returns only once the work has ended and lets nothing
  // else happen in between.
  virtual void runTransformation(const std::function<void()>& work) { work(); }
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
// the outcome is `done`, with one exception on a front end that takes parts: memory that runs
// out after the first part has been written ends the command as `failed` with the parts written
// left standing. A row that holds its result (Streaming::holdsResult), and one whose source is
// checked a piece at a time as it is read (Check::bytewise), writes nothing before its end.
// Exceptions of the front end's own reading and writing (other than std::bad_alloc) pass
// through.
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
