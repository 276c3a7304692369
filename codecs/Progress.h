#pragma once

// Progress and cancellation of a long routine. A routine whose work grows with its input calls
// ReportProgress between blocks of its input (about a megabyte each, so that the call costs
// nothing measurable); the thread's listener, when one is set, may show how far the work has come
// and may end it by throwing Cancelled, which leaves the routine as any exception does. Without a
// listener the call does nothing.

#include <cstddef>
#include <exception>

namespace zelvora {

// Thrown by a listener to end the work of the command it watches.
class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

class ProgressListener {
 public:
  virtual ~ProgressListener() = default;
  // `done` of `total` units of the routine's input are through. May throw Cancelled.
  virtual void progressed(std::size_t done, std::size_t total) = 0;
};

namespace progress_detail {
inline thread_local ProgressListener* listener = nullptr;
}

// How often a routine reports: after about this many bytes of its input.
inline constexpr std::size_t kProgressBlock = std::size_t{1} << 20;

inline void ReportProgress(std::size_t done, std::size_t total) {
  if (ProgressListener* listener = progress_detail::listener) listener->progressed(done, total);
}

// Makes the listener the calling thread's for the scope's lifetime.
class ScopedProgressListener {
 public:
  explicit ScopedProgressListener(ProgressListener& listener)
      : previous_(progress_detail::listener) {
    progress_detail::listener = &listener;
  }
  ~ScopedProgressListener() { progress_detail::listener = previous_; }
  ScopedProgressListener(const ScopedProgressListener&) = delete;
  ScopedProgressListener& operator=(const ScopedProgressListener&) = delete;

 private:
  ProgressListener* previous_;
};

}  // namespace zelvora
