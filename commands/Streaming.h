#pragma once

// A row's streaming form as one transformer, for the flow (Runner.h) when its front end takes the
// result in parts, and for tests that cut a source into pieces.

#include <cstddef>
#include <memory>

#include "commands/CommandTable.h"

namespace zelvora {

// True when the row has a streaming form.
bool Streams(const Command& command);

// The row's streaming form as one transformer (a row with a cut rule transforms whole pieces by
// its `transform`), or nullptr for a row without one. May raise the row's error.
std::unique_ptr<IncrementalTransform> OpenStreaming(const Command& command,
                                                    CommandEnvironment& environment);

// How much of the source a streamed row transforms at a time, and how much a front end reads.
inline constexpr std::size_t kStreamPiece = std::size_t{1} << 20;

}  // namespace zelvora
