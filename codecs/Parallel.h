#pragma once

// Work side by side on one set of threads, made once and kept for the program's life: no
// command creates a thread. Both programs and the routines (CRC-32 of a large input, the pane's
// conversions) share it.

#include <cstddef>
#include <functional>

namespace zelvora {

// How many jobs can run at once: the cores this process may run on (its CPU affinity), at least
// 1. The pool holds one thread fewer; the caller of RunParallel is the last.
std::size_t ParallelWidth();

// Makes the pool's threads now, so that no later call has to (the window calls it at start-up,
// before memory may run short). Later calls do nothing. Returns how many threads the pool holds;
// a thread that cannot be made is done without, and its share runs on the others.
std::size_t StartParallelWorkers();

// Runs job(0) .. job(count - 1) on the pool's threads and the calling thread, and returns once
// every one has ended. job(0) runs on the calling thread, so it may do what only that thread may
// (write where a signal the write raises must reach the program as it would in one thread). A job
// that throws ends no other: the first exception is rethrown once all have ended. Jobs called
// from inside a job run one after the other on the calling thread, so a routine that works side
// by side may be called from another that does.
void RunParallel(std::size_t count, const std::function<void(std::size_t)>& job);

}  // namespace zelvora
