#pragma once

// The texts a user is shown, as the tests expect them: taken from the command table, so that a
// message is written once, in its row.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/CommandTable.h"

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

}  // namespace zelvora
