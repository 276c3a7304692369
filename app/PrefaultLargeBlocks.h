#pragma once

// The window's memory for large blocks allocated while a command's transformation runs (its
// result, above all): their pages are touched first by a few threads side by side, so that a
// result of 100 MiB is faulted in at the speed of several cores instead of one while the routine
// then writes it. Outside a transformation, and for smaller blocks, allocation is as usual.

namespace zelvora {

// While an object of this class lives, large blocks that this thread allocates are faulted in
// side by side. Scopes nest.
class PrefaultLargeBlocks {
 public:
  PrefaultLargeBlocks();
  ~PrefaultLargeBlocks();
  PrefaultLargeBlocks(const PrefaultLargeBlocks&) = delete;
  PrefaultLargeBlocks& operator=(const PrefaultLargeBlocks&) = delete;
};

}  // namespace zelvora
