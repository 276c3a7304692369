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

// How much of a source at hand the row is handed next, for pieces of `piece` bytes, when each byte
// of the source has made `resultPerByte` bytes of result so far (0 before the first): when its
// pieces transform side by side (a cut rule, whose pieces up to cuts go to the cores, or a
// transformer that works across cores), as much as makes about kStreamResult of result, up to
// kStreamWindow; else, and never less than, one piece.
inline constexpr std::size_t kStreamCores = 16;
inline constexpr std::size_t kStreamResult = std::size_t{2} << 20;
inline constexpr std::size_t kStreamWindow = std::size_t{32} << 20;
std::size_t AtHandWindow(const Command& command, std::size_t piece, double resultPerByte);

// Whether a cut rule's long texts go to the cores in pieces side by side: as timing a piece each
// way shows is faster (as the programs run), or always or never (tests and the benchmark force
// one way, for every row made while the scope lasts).
enum class SideBySide { timed, always, never };
class ScopedSideBySide {
 public:
  explicit ScopedSideBySide(SideBySide how);
  ~ScopedSideBySide();
  ScopedSideBySide(const ScopedSideBySide&) = delete;
  ScopedSideBySide& operator=(const ScopedSideBySide&) = delete;

 private:
  SideBySide previous_;
};

}  // namespace zelvora
