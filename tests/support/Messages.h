#pragma once

// The texts a user is shown, as the tests expect them: taken from the command table, so that a
// message is written once, in its row.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/CommandTable.h"
#include "commands/Failure.h"

namespace zelvora {

// The last-job line of a window that has just opened (the caption of the label before it).
inline constexpr std::string_view kLastJobAtStart = "마지막 작업 :";

// The row with this command-line or button name; a test that names no row stops at once.
inline const Command& RowOf(std::string_view nameOrButton) {
  const Command* row = FindCommand(nameOrButton);
  if (row == nullptr) {
    std::fprintf(stderr, "no row of the command table is named %.*s\n",
                 static_cast<int>(nameOrButton.size()), nameOrButton.data());
    std::abort();
  }
  return *row;
}

// The message of the row's further check number `index` (0: the first), UTF-8.
inline std::string_view CheckMessage(std::string_view nameOrButton, std::size_t index = 0) {
  const Command& row = RowOf(nameOrButton);
  if (index >= row.checks.size() || row.checks[index].accepts == nullptr) {
    std::fprintf(stderr, "row %.*s has no check %zu\n", static_cast<int>(nameOrButton.size()),
                 nameOrButton.data(), index);
    std::abort();
  }
  return row.checks[index].message;
}

// What a front end shows for a failure, as the command line words it: a refusal's message
// (UTF-8) goes to `messages`, the error box's text (bytes of the pane code page) to `errors`, and
// a cancellation shows nothing.
inline void RecordShown(const Failure& failure, std::vector<std::string>& messages,
                        std::vector<std::string>& errors) {
  if (const auto* refusal = std::get_if<Refusal>(&failure)) {
    messages.emplace_back(refusal->message);
  } else if (const auto* memory = std::get_if<OutOfMemory>(&failure)) {
    errors.push_back(OutOfMemoryText(*memory));
  } else if (const auto* error = std::get_if<RoutineError>(&failure)) {
    errors.push_back(ErrorBoxText(error->message));
  } else if (const auto* io = std::get_if<IoFailure>(&failure)) {
    errors.push_back(io->reason);
  }
}

}  // namespace zelvora
