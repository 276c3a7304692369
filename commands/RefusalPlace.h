#pragma once

// Where a check refused a text: the place a front end points at under the check's message (the
// command line names it, the window selects it in the source pane).

#include <cstddef>
#include <optional>
#include <string_view>

#include "commands/CommandTable.h"

namespace zelvora {

// The offset of the first byte of `text` that the refusal comes from: for a check that takes
// each byte alone (Check::bytewise), the first byte it refuses; for any other, the first line
// break or zero byte when the check accepts the text before it. nullopt when the check accepts
// the text, or no single byte is to blame.
std::optional<std::size_t> RefusedAt(const Check& check, std::string_view text);

// The offset of the first line break (CR or LF) or, with `zero`, zero byte too; the text's
// size when it holds none.
std::size_t FirstLineBreak(std::string_view text, bool zero);

}  // namespace zelvora
