#pragma once

// What the flow (Runner.h) asks of a front end, in three parts: where the source comes from,
// where the result goes, and the user. The main window and the command line are each all three.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/CommandTable.h"
#include "commands/Failure.h"
#include "commands/Streaming.h"

namespace zelvora {

// The source pane: held whole, at hand where it lies, or read a piece at a time.
class CommandSource {
 public:
  virtual ~CommandSource() = default;

  // The source pane's whole text as bytes of the pane code page, lines joined by CR LF. The
  // bytes stay valid until the command ends or releaseSource() lets them go.
  virtual std::string_view holdSource(Pane pane) = 0;
  // Asked only for a target that takes parts: the whole source when it is at hand without being
  // read into memory, or nullopt, and then readSource() hands it over a piece at a time.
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
};

// The target pane: given the result whole, once, or in parts as it is made.
class CommandTarget {
 public:
  virtual ~CommandTarget() = default;

  // False: the result is handed to writeWholeTarget() once, after the transformation. True: it
  // is handed to writeTarget() in parts, in order, as the transformation makes them, from inside
  // the work given to CommandUser::runTransformation(); the source may then come in pieces too.
  virtual bool takesParts() const { return false; }
  // Writes the whole result, or one part of it, the first part replacing the pane's text (a
  // window shows it up to its first zero byte). A std::bad_alloc leaves the pane as it was and
  // is told as memory running out.
  virtual void writeTarget(Pane pane, std::string_view bytes) = 0;
  // The whole result, once, to a target that does not take parts: the same as writeTarget(),
  // but the front end may use up the bytes' memory as it writes them.
  virtual void writeWholeTarget(Pane pane, std::string&& bytes) { writeTarget(pane, bytes); }
};

// The user: the key field, what the command says, and the rows that are actions of the shell.
class CommandUser {
 public:
  virtual ~CommandUser() = default;

  virtual std::string readKeyField() = 0;
  // The message dialog; returns once the user has dismissed it. The text is UTF-8.
  virtual void showMessage(std::string_view utf8) = 0;
  // The command ends without its result, for this reason (Failure.h), which the front end words:
  // a refusal's message in the message dialog, the others in the error box, a Cancellation
  // with nothing. Returns once the user has dismissed what was shown.
  virtual void showFailure(const Failure& failure) = 0;
  virtual void setLastJob(std::string_view utf8) = 0;
  // Runs the transformation; exceptions pass through. A window may run it on another thread and
  // keep painting meanwhile, so long as it returns only once the work has ended and lets nothing
  // else happen in between.
  virtual void runTransformation(const std::function<void()>& work) { work(); }
  virtual void showAbout() {}
  virtual void closeWindow() {}
  virtual void openHomepage() {}
};

// A front end is all three.
class FrontEnd : public CommandSource, public CommandTarget, public CommandUser {};

}  // namespace zelvora
