#pragma once

// The command flow for a front end that streams (zelvora-cli): the source pane arrives in pieces
// and the target pane is written in pieces, so a large text passes through in bounded memory
// wherever a row allows it. The flow's order is RunCommand's: empty-pane check, further check,
// read, transform, write, last-job line.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "commands/CommandTable.h"
#include "commands/Runner.h"

namespace zelvora {

class StreamingFrontEnd : public FrontEnd {
 public:
  // The whole source pane, read into memory if it must be; valid until the command ends.
  virtual std::string_view holdSource() = 0;
  // The whole source pane when it is at hand without being read into memory (a mapped file),
  // or nullopt.
  virtual std::optional<std::string_view> sourceAtHand() = 0;
  // Reads up to `room` further bytes of the source pane into `into`; 0 at its end.
  virtual std::size_t readSource(char* into, std::size_t room) = 0;
  // The bytes of a held source or one at hand before `offset` are no longer needed.
  virtual void releaseSource(std::size_t offset) { (void)offset; }
  // Appends bytes to the target pane; the first call of a command replaces the pane's text.
  virtual void writeTarget(std::string_view bytes) = 0;
};

// True when the row has a streaming form.
bool Streams(const Command& command);

// The row's streaming form as one transformer (a row with a cut rule transforms whole pieces by
// its `transform`), or nullptr for a row without one. May raise the row's error.
std::unique_ptr<IncrementalTransform> OpenStreaming(const Command& command,
                                                    CommandEnvironment& environment);

// How much of the source a streamed row transforms at a time, and how much a front end reads.
inline constexpr std::size_t kStreamPiece = std::size_t{1} << 20;

// Runs one row. A row with a streaming form and no check of its source is streamed: the source is
// read, transformed and written a piece at a time. Any other row holds its whole source, checks
// it, and transforms it (in pieces when the row streams) before anything is written. Rows that
// read and write no pane run as RunCommand runs them. A refusal or an error before the first
// write changes nothing; memory that runs out after it ends the command as `failed`, with what
// was written left standing. Exceptions of the front end's own reading and writing pass through.
Outcome RunStreamingCommand(const Command& command, StreamingFrontEnd& frontEnd,
                            CommandEnvironment& environment);

}  // namespace zelvora
