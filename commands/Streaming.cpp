#include "commands/Streaming.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>

#include "codecs/Parallel.h"
#include "commands/Pieces.h"

namespace zelvora {
namespace {

std::size_t streamCores() {
  return std::min(ParallelWidth(), kStreamCores);
}

std::atomic<SideBySide> sideBySideChoice{SideBySide::timed};

// A core's share of a cut rule's text is no shorter than this: the wait for the pool stays small
// beside the work.
constexpr std::size_t kLeastShare = std::size_t{64} << 10;

// A row whose cut rule says where its source may be cut: each piece up to a cut goes through the
// row's own transformation. A long text may be cut near each core's share of it, the pieces going
// through side by side; then each call hands out the next piece's result (or raises its error),
// so that the results go to the front end as they are, in order, without being joined first. A
// last text, or one that no longer begins with the pieces transformed (a window grown smaller),
// takes them all.
class CutPieces final : public IncrementalTransform {
 public:
  CutPieces(const Command& command, CommandEnvironment& environment)
      : command_(command), environment_(environment) {}

  std::size_t consume(std::string_view text, bool last, std::string& out) override {
    if (!ready_.empty() && !last && text.size() >= ready_.front().length) return handOut(out);
    std::size_t taken = 0;
    while (!ready_.empty() && taken + ready_.front().length <= text.size()) {
      taken += handOut(out);
    }
    ready_.clear();
    const std::string_view rest = text.substr(taken);
    const std::size_t whole = last ? rest.size() : command_.streaming.cut(rest);
    if (whole == 0 && !last) return taken;
    transformSideBySide(rest.substr(0, whole));
    if (last) {
      while (!ready_.empty()) taken += handOut(out);
      return taken;
    }
    return taken + handOut(out);
  }

 private:
  struct Ready {
    std::size_t length;
    std::string result;
    std::exception_ptr error;
  };

  std::size_t handOut(std::string& out) {
    Ready ready = std::move(ready_.front());
    ready_.pop_front();
    if (ready.error) {
      ready_.clear();
      std::rethrow_exception(ready.error);
    }
    pieces::Append(out, std::move(ready.result));
    return ready.length;
  }

  // The pieces of a text that begins and ends at cuts, transformed, into ready_.
  void transformSideBySide(std::string_view whole) {
    std::array<std::size_t, kStreamCores + 1> ends{};  // ends[k]: where piece k - 1 ends
    std::size_t count = 0;
    const std::size_t cores =
        trial_.sideBySide() ? std::clamp<std::size_t>(whole.size() / kLeastShare, 1, streamCores())
                            : 1;
    const std::size_t share = whole.size() / cores + 1;
    do {  // an empty text is one piece too, as a last text may be
      const std::size_t from = ends[count];
      std::size_t end = whole.size();
      if (count + 1 < cores && whole.size() - from > share) {
        end = from + command_.streaming.cut(whole.substr(from, share));
        if (end == from) end = whole.size();
      }
      ends[++count] = end;
    } while (ends[count] < whole.size());
    ready_.resize(count);
    const auto transform = [&](std::size_t k) {
      Ready& ready = ready_[k];
      ready.length = ends[k + 1] - ends[k];
      try {
        ready.result = command_.transform(whole.substr(ends[k], ready.length), environment_);
      } catch (...) {
        ready.error = std::current_exception();
      }
    };
    const auto start = std::chrono::steady_clock::now();
    if (count > 1) {
      RunParallel(count, transform);
    } else {
      transform(0);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    trial_.took(took.count(), whole.size(), count > 1);
  }

  // Whether the pieces go side by side: worth it only when the row's work is slow beside the wait
  // for the pool's threads, which differs from machine to machine. A piece after the first (which
  // warms the memory up) goes alone and is timed, then one side by side; the faster way is kept.
  class Trial {
   public:
    bool sideBySide() const {
      return stage_ == Stage::besideTimed || (stage_ == Stage::chosen && chosen_);
    }
    void took(double seconds, std::size_t bytes, bool sideBySide) {
      if (bytes == 0) return;
      const double perByte = seconds / static_cast<double>(bytes);
      switch (stage_) {
        case Stage::warming:
          stage_ = Stage::aloneTimed;
          break;
        case Stage::aloneTimed:
          alone_ = perByte;
          stage_ = Stage::besideTimed;
          break;
        case Stage::besideTimed:
          chosen_ = sideBySide && perByte < kFaster * alone_;
          stage_ = Stage::chosen;
          break;
        case Stage::chosen:
          break;
      }
    }

   private:
    static constexpr double kFaster = 0.8;  // side by side must save a fifth of the time
    enum class Stage { warming, aloneTimed, besideTimed, chosen };
    const SideBySide forced_ = sideBySideChoice.load();
    Stage stage_ = forced_ == SideBySide::timed ? Stage::warming : Stage::chosen;
    double alone_ = 0;
    bool chosen_ = forced_ == SideBySide::always;
  };

  const Command& command_;
  CommandEnvironment& environment_;
  std::deque<Ready> ready_;  // pieces transformed and not yet handed out, in order
  Trial trial_;
};

}  // namespace

ScopedSideBySide::ScopedSideBySide(SideBySide how) : previous_(sideBySideChoice.exchange(how)) {}
ScopedSideBySide::~ScopedSideBySide() {
  sideBySideChoice = previous_;
}

std::size_t AtHandWindow(const Command& command, std::size_t piece, double resultPerByte) {
  const bool sideBySide = command.streaming.cut != nullptr || command.streaming.acrossCores;
  if (!sideBySide || resultPerByte < 0 || streamCores() <= 1) return piece;
  const double most = static_cast<double>(std::max(piece, kStreamWindow));
  const double forResult =
      resultPerByte > 0 ? static_cast<double>(kStreamResult) / resultPerByte : most;
  return std::max(piece, static_cast<std::size_t>(std::min(most, forResult)));
}

bool Streams(const Command& command) {
  return command.streaming.cut != nullptr || command.streaming.open != nullptr;
}

std::unique_ptr<IncrementalTransform> OpenStreaming(const Command& command,
                                                    CommandEnvironment& environment) {
  if (command.streaming.open != nullptr) return command.streaming.open(environment);
  if (command.streaming.cut != nullptr) return std::make_unique<CutPieces>(command, environment);
  return nullptr;
}

}  // namespace zelvora
