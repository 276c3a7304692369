#include "commands/Streaming.h"

#include <algorithm>
#include <array>
#include <exception>

#include "codecs/Parallel.h"
#include "commands/Pieces.h"

namespace zelvora {
namespace {

std::size_t streamCores() {
  return std::min(ParallelWidth(), kStreamCores);
}

// A core's share of a cut rule's text is no shorter than this: the wait for the pool stays small
// beside the work.
constexpr std::size_t kLeastShare = std::size_t{64} << 10;

// A row whose cut rule says where its source may be cut: each piece up to a cut goes through the
// row's own transformation. A long text is cut near each core's share of it, and the pieces go
// through side by side; their results are joined in order, and of the errors they raise, the
// first piece's is raised, as one after the other would have.
class CutPieces final : public IncrementalTransform {
 public:
  CutPieces(const Command& command, CommandEnvironment& environment)
      : command_(command), environment_(environment) {}

  std::size_t consume(std::string_view text, bool last, std::string& out) override {
    const std::size_t taken = last ? text.size() : command_.streaming.cut(text);
    if (taken == 0 && !last) return 0;
    const std::string_view whole = text.substr(0, taken);
    std::array<std::size_t, kStreamCores + 1> ends{};  // ends[k]: where piece k - 1 ends
    std::size_t count = 0;
    const std::size_t cores = std::clamp<std::size_t>(whole.size() / kLeastShare, 1, streamCores());
    const std::size_t share = whole.size() / cores + 1;
    while (ends[count] < whole.size()) {
      const std::size_t from = ends[count];
      std::size_t end = whole.size();
      if (count + 1 < cores && whole.size() - from > share) {
        end = from + command_.streaming.cut(whole.substr(from, share));
        if (end == from) end = whole.size();
      }
      ends[++count] = end;
    }
    if (count <= 1) {
      pieces::Append(out, command_.transform(whole, environment_));
      return taken;
    }
    std::array<std::string, kStreamCores> results;
    std::array<std::exception_ptr, kStreamCores> errors;
    RunParallel(count, [&](std::size_t k) {
      try {
        results[k] = command_.transform(whole.substr(ends[k], ends[k + 1] - ends[k]), environment_);
      } catch (...) {
        errors[k] = std::current_exception();
      }
    });
    for (std::size_t k = 0; k < count; ++k) {
      if (errors[k]) std::rethrow_exception(errors[k]);
    }
    for (std::size_t k = 0; k < count; ++k) pieces::Append(out, std::move(results[k]));
    return taken;
  }

 private:
  const Command& command_;
  CommandEnvironment& environment_;
};

}  // namespace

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
