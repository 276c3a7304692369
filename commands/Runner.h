#pragma once

// The one flow every command follows, whichever front end runs it: empty-pane check, the row's
// further checks in order, read the source, transform, write the target, set the last-job line.
// A front end (the main window, the command line; FrontEnd.h) supplies the panes, the key field
// and the ways of speaking to the user; its target takes the result whole, once (the window), or
// in parts while the transformation runs (the command line, which streams a large source through
// in bounded memory wherever the row has a streaming form).

#include <cstddef>
#include <string>
#include <string_view>

#include "commands/CommandTable.h"
#include "commands/FrontEnd.h"

namespace zelvora {

enum class Outcome {
  done,       // the command ran to its end
  refused,    // a check refused (Refusal)
  failed,     // memory ran out, a routine raised an error, or the source or target failed
  cancelled,  // the user ended the command (Cancellation)
};

// Runs one row against the front end; every ending but `done` is handed to showFailure() first.
// Nothing changes in the panes or the last-job line unless the outcome is `done`, with one
// exception on a target that takes parts: memory that runs out, or a write that fails, after the
// first part has been written ends the command as `failed` with the parts written left standing.
// A row that holds its result (Streaming::holdsResult), and one whose source is checked a piece
// at a time as it is read (Check::bytewise), writes nothing before its end. An InputOutputError
// or a Cancelled that the front end raises ends the command too; its other exceptions pass
// through.
Outcome RunCommand(const Command& command, FrontEnd& frontEnd, CommandEnvironment& environment);

// A fresh environment with the given RC4 key (each RC4 command sets up its key schedule from it).
CommandEnvironment MakeEnvironment(std::string rc4Key);

// The RC4Key setting of this build, as bytes.
std::string DefaultRc4Key();

}  // namespace zelvora
