#pragma once

// Passes over a large text cut into slices that run side by side on a few threads. The kernel
// zeroes the pages of a fresh buffer in the thread that first writes them, so a large result
// comes in several times faster when its slices are written in parallel.

#include <QtGlobal>
#include <functional>

namespace zelvora {

// How many slices a pass over `units` characters or bytes is worth: 1 below a few MiB, then one
// more for each 4 Mi, at most 16 and no more than the cores the process may run on.
int SlicesFor(qsizetype units);

// Runs work(0) .. work(slices - 1) on the program's one pool of threads (codecs/Parallel.h) and
// returns once all have ended. `work` must not throw.
void RunSlices(int slices, const std::function<void(int)>& work);

}  // namespace zelvora
