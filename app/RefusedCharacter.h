#pragma once

// Where a check's refusal of the source pane stands in the pane: the window selects the first
// character the check refused (the line break, the digit) while its message shows.

#include <QtGlobal>
#include <optional>
#include <string_view>

#include "commands/Failure.h"

namespace zelvora {

// The UTF-16 position, in a pane whose text reads as `source` (its lines joined by CR LF), of
// the first character the refusal's check refused (commands/RefusalPlace.h), among the bytes the
// check saw; nullopt for a refusal of the key field or of an empty pane, or when no one character
// is to blame.
std::optional<qsizetype> RefusedCharacter(const Refusal& refusal, std::string_view source);

// The UTF-16 position, in a pane whose text reads as `bytes`, of the character that begins at
// byte `offset` (the line break for the CR of a CR LF).
qsizetype PanePositionOfByte(std::string_view bytes, std::size_t offset);

}  // namespace zelvora
