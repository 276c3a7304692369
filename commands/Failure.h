#pragma once

// Why a command ended without its result, as the flow (Runner.h) hands it to the front end: what
// failed, with its figures. Each front end words it in its own language; the English words below
// are the command line's, and the ones the window's translations start from.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "commands/CommandTable.h"

namespace zelvora {

// Memory ran out: while the source was read (its size is then unknown: `bytes` is 0), in the
// transformation of a source of `bytes` bytes, or while a result of `bytes` bytes was written.
struct OutOfMemory {
  enum class Phase { reading, transforming, writing };
  Phase phase = Phase::reading;
  std::size_t bytes = 0;
  bool operator==(const OutOfMemory&) const = default;
};

// A check refused the source pane or the key field; its message is shown.
struct Refusal {
  const Check* check = nullptr;  // the row's check; nullptr for the empty-pane check
  std::string_view message;      // UTF-8, the row's own (or kEmptyPaneMessage)
  // The check saw the source's first `seen` bytes (all of it, unless it was checked a piece at a
  // time): the byte it refused lies among them.
  std::size_t seen = 0;
  bool operator==(const Refusal&) const = default;
};

// A routine raised its error (or another exception ended the transformation).
struct RoutineError {
  std::string message;  // as the routine gave it, bytes of the pane code page
  bool operator==(const RoutineError&) const = default;
};

// The front end could not read its source or write its target (InputOutputError).
struct IoFailure {
  std::string reason;  // what() of the front end's error
  bool operator==(const IoFailure&) const = default;
};

// The user ended the command (Cancel).
struct Cancellation {
  bool operator==(const Cancellation&) const = default;
};

using Failure = std::variant<OutOfMemory, Refusal, RoutineError, IoFailure, Cancellation>;

// What a front end raises when its source cannot be read or its target written; the flow ends
// the command with an IoFailure that carries what().
class InputOutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The error box's text for a routine's message: "." is appended when the last byte is above
// 0x2E; a message ending in ".", ",", "!", a space or any byte up to 0x2E is shown unchanged.
std::string ErrorBoxText(std::string_view message);

// The error box's text for memory that ran out, in English (ASCII), the "." rule applied.
std::string OutOfMemoryText(const OutOfMemory& failure);

// A count of bytes in a message, its digits in groups of three: 279620268 as "279,620,268".
std::string WithThousands(std::size_t value);

}  // namespace zelvora
