#pragma once

// Progress and cancellation of a long routine. A routine whose work grows with its input calls
// ReportProgress between blocks of its input (about a megabyte each, so that the call costs
// nothing measurable); the thread's listener, when one is set, may show how far the work has come
// and may end it by throwing Cancelled, which leaves the routine as any exception does. Without a
// listener the call does nothing.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <utility>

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

// A routine's progress through `total` units of its input: at() reports when the work has passed
// the next multiple of kProgressBlock, blocks() runs the work a block at a time and reports after
// each, and finish() reports the end.
class ProgressMeter {
 public:
  explicit ProgressMeter(std::size_t total) : total_(total) {}

  void at(std::size_t done) {
    if (done >= next_) {
      next_ = done - done % kProgressBlock + kProgressBlock;
      ReportProgress(done, total_);
    }
  }

  // Calls work(from, to) for [0, count) in blocks of about kProgressBlock units, each a multiple
  // of `unit` long but the last.
  template <typename Work>
  void blocks(std::size_t count, std::size_t unit, Work work) {
    const std::size_t block = std::max<std::size_t>(kProgressBlock / unit, 1) * unit;
    for (std::size_t from = 0; from < count; from += block) {
      const std::size_t to = std::min(count, from + block);
      work(from, to);
      at(to);
    }
  }

  void finish() const {
    if (total_ != 0) ReportProgress(total_, total_);
  }

 private:
  std::size_t total_;
  std::size_t next_ = kProgressBlock;
};

// Makes the progress that the routines called in its scope report count as part `index` of
// `count` equal parts of the enclosing routine's `total` units, so that a routine made of steps
// reports one rising progress. Does nothing when the thread has no listener.
class ProgressPart final : private ProgressListener {
 public:
  ProgressPart(std::size_t index, std::size_t count, std::size_t total)
      : outer_(progress_detail::listener), index_(index), count_(count), total_(total) {
    if (outer_ != nullptr) progress_detail::listener = this;
  }
  ~ProgressPart() override {
    if (outer_ != nullptr) progress_detail::listener = outer_;
  }
  ProgressPart(const ProgressPart&) = delete;
  ProgressPart& operator=(const ProgressPart&) = delete;

 private:
  void progressed(std::size_t done, std::size_t total) override {
    const double part = total == 0 ? 1.0 : static_cast<double>(std::min(done, total)) / total;
    const double whole = (static_cast<double>(index_) + part) / static_cast<double>(count_);
    outer_->progressed(static_cast<std::size_t>(whole * static_cast<double>(total_)), total_);
  }

  ProgressListener* outer_;
  std::size_t index_;
  std::size_t count_;
  std::size_t total_;
};

// Makes each report of the routines called in its scope say `done` of `total` units instead of
// their own figures, where the caller knows better how far the whole work has come (a source
// read in pieces, each transformed on its own). A Cancelled from the listener still passes.
class ProgressInPlace final : private ProgressListener {
 public:
  ProgressInPlace(const std::size_t& done, std::size_t total)
      : outer_(progress_detail::listener), done_(done), total_(total) {
    if (outer_ != nullptr) progress_detail::listener = this;
  }
  ~ProgressInPlace() override {
    if (outer_ != nullptr) progress_detail::listener = outer_;
  }
  ProgressInPlace(const ProgressInPlace&) = delete;
  ProgressInPlace& operator=(const ProgressInPlace&) = delete;

 private:
  void progressed(std::size_t, std::size_t) override { outer_->progressed(done_, total_); }

  ProgressListener* outer_;
  const std::size_t& done_;
  std::size_t total_;
};

// The result of second(first()), each step counting as half the progress of `total` units.
template <typename First, typename Second>
auto InTwoParts(std::size_t total, First first, Second second) {
  auto middle = [&] {
    const ProgressPart part(0, 2, total);
    return first();
  }();
  const ProgressPart part(1, 2, total);
  return second(std::move(middle));
}

}  // namespace zelvora
