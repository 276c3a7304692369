#include "commands/Streaming.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>

#include "codecs/Progress.h"
#include "commands/Pieces.h"

namespace zelvora {
namespace {

// A row whose cut rule says where its source may be cut: each piece up to a cut goes through the
// row's own transformation.
class CutPieces final : public IncrementalTransform {
 public:
  CutPieces(const Command& command, CommandEnvironment& environment)
      : command_(command), environment_(environment) {}

  std::size_t consume(std::string_view text, bool last, std::string& out) override {
    const std::size_t taken = last ? text.size() : command_.streaming.cut(text);
    if (taken == 0 && !last) return 0;
    pieces::Append(out, command_.transform(text.substr(0, taken), environment_));
    return taken;
  }

 private:
  const Command& command_;
  CommandEnvironment& environment_;
};

// What ended a transformation before its end, told as RunCommand tells it.
enum class Stop { none, cancelled, failed };

Stop guarded(StreamingFrontEnd& frontEnd, std::size_t sourceBytes,
             const std::function<void()>& work) {
  try {
    work();
    return Stop::none;
  } catch (const Cancelled&) {
    return Stop::cancelled;
  } catch (const std::bad_alloc&) {
    frontEnd.showError(TransformOutOfMemoryText(sourceBytes));
  } catch (const std::exception& error) {
    frontEnd.showError(ErrorBoxText(error.what()));
  }
  return Stop::failed;
}

Outcome outcomeOf(Stop stop) {
  return stop == Stop::cancelled ? Outcome::cancelled : Outcome::failed;
}

// The part of the result not yet written, and how much was.
struct Result {
  std::string out;
  std::size_t written = 0;
  bool begun = false;
};

// Writes what the result holds; at the end of the source, writes at least once, so that an empty
// result replaces the target pane's text too. A row that holds its result writes only then.
// False when memory ran out (and was told).
bool flush(const Command& command, StreamingFrontEnd& frontEnd, Result& result, bool last) {
  if (command.streaming.holdsResult && !last) return true;
  if (result.out.empty() && (result.begun || !last)) return true;
  try {
    frontEnd.writeTarget(result.out);
  } catch (const std::bad_alloc&) {
    frontEnd.showError(WriteOutOfMemoryText(result.written + result.out.size()));
    return false;
  }
  result.written += result.out.size();
  result.begun = true;
  result.out.clear();
  return true;
}

}  // namespace

bool Streams(const Command& command) {
  return command.streaming.cut != nullptr || command.streaming.open != nullptr;
}

std::unique_ptr<IncrementalTransform> OpenStreaming(const Command& command,
                                                    CommandEnvironment& environment) {
  if (command.streaming.open != nullptr) return command.streaming.open(environment);
  if (command.streaming.cut != nullptr) return std::make_unique<CutPieces>(command, environment);
  return nullptr;
}

Outcome RunStreamingCommand(const Command& command, StreamingFrontEnd& frontEnd,
                            CommandEnvironment& environment) {
  if (command.action != Action::transform) return RunCommand(command, frontEnd, environment);

  // The source: held whole when a check must see all of it or the row cannot stream, taken
  // where it lies when the front end has it at hand, read a piece at a time otherwise.
  const bool checksSource =
      std::any_of(command.checks.begin(), command.checks.end(), [](const Check& check) {
        return check.accepts != nullptr && check.subject == Check::Subject::sourcePane;
      });
  const bool streams = Streams(command);
  std::optional<std::string_view> whole;
  std::string pending;  // the pieces read and not yet transformed
  std::size_t filled = 0;
  bool atEnd = false;
  std::size_t sourceBytes = 0;
  auto readMore = [&] {
    while (filled < pending.size() && !atEnd) {
      const std::size_t got = frontEnd.readSource(pending.data() + filled, pending.size() - filled);
      atEnd = got == 0;
      filled += got;
      sourceBytes += got;
    }
  };
  if (command.source == Pane::none) {
    whole = std::string_view();
  } else {
    try {
      if (checksSource || !streams) {
        whole = frontEnd.holdSource();
      } else {
        whole = frontEnd.sourceAtHand();
        if (!whole) {
          pending.resize(kStreamPiece);
          readMore();
        }
      }
    } catch (const std::bad_alloc&) {
      frontEnd.showError(ReadOutOfMemoryText());
      return Outcome::failed;
    }
    if (whole) sourceBytes = whole->size();
  }

  const bool empty = whole ? whole->empty() : filled == 0;
  if (command.emptyCheck && empty) {
    frontEnd.showMessage(kEmptyPaneMessage);
    return Outcome::refused;
  }
  for (const Check& check : command.checks) {
    if (check.accepts == nullptr) continue;
    const bool ofKeyField = check.subject == Check::Subject::keyField;
    if (ofKeyField) environment.keyField = frontEnd.readKeyField();
    if (!check.accepts(ofKeyField ? std::string_view(environment.keyField) : *whole)) {
      frontEnd.showMessage(check.message);
      return Outcome::refused;
    }
  }

  Result result;
  if (!streams) {
    const Stop stop = guarded(frontEnd, sourceBytes, [&] {
      result.out =
          frontEnd.runTransformation([&] { return command.transform(*whole, environment); });
    });
    if (stop != Stop::none) return outcomeOf(stop);
    if (!flush(command, frontEnd, result, true)) return Outcome::failed;
    if (!command.lastJob.empty()) frontEnd.setLastJob(command.lastJob);
    return Outcome::done;
  }

  std::unique_ptr<IncrementalTransform> transformer;
  Stop stop =
      guarded(frontEnd, sourceBytes, [&] { transformer = OpenStreaming(command, environment); });
  if (stop != Stop::none) return outcomeOf(stop);

  if (whole) {
    // A piece that holds no cut is widened until it holds one or reaches the end.
    std::size_t offset = 0;
    std::size_t window = kStreamPiece;
    for (bool last = false; !last;) {
      const std::string_view rest = whole->substr(offset);
      last = rest.size() <= window;
      std::size_t taken = 0;
      stop = guarded(frontEnd, sourceBytes, [&] {
        taken = transformer->consume(rest.substr(0, window), last, result.out);
      });
      if (stop != Stop::none) return outcomeOf(stop);
      // A result held until it is whole grows as the first piece foretells, at once, instead of
      // by doubling (which holds the old and the new buffer while it copies).
      if (command.streaming.holdsResult && offset == 0 && taken > 0 && !last) {
        const double ratio = static_cast<double>(result.out.size()) / static_cast<double>(taken);
        stop = guarded(frontEnd, sourceBytes, [&] {
          result.out.reserve(static_cast<std::size_t>(ratio * static_cast<double>(whole->size())) +
                             kStreamPiece);
        });
        if (stop != Stop::none) return outcomeOf(stop);
      }
      offset += taken;
      window = taken == 0 ? 2 * window : kStreamPiece;
      frontEnd.releaseSource(offset);
      if (!flush(command, frontEnd, result, last)) return Outcome::failed;
    }
  } else {
    for (bool last = false; !last;) {
      last = atEnd;
      std::size_t taken = 0;
      stop = guarded(frontEnd, sourceBytes, [&] {
        taken = transformer->consume(std::string_view(pending.data(), filled), last, result.out);
      });
      if (stop != Stop::none) return outcomeOf(stop);
      if (!flush(command, frontEnd, result, last)) return Outcome::failed;
      if (last) break;
      // The bytes after the cut wait for the next piece; a buffer that holds no cut grows.
      std::memmove(pending.data(), pending.data() + taken, filled - taken);
      filled -= taken;
      stop = guarded(frontEnd, sourceBytes, [&] {
        if (filled == pending.size()) pending.resize(2 * pending.size());
      });
      if (stop != Stop::none) return outcomeOf(stop);
      readMore();
    }
  }
  if (!command.lastJob.empty()) frontEnd.setLastJob(command.lastJob);
  return Outcome::done;
}

}  // namespace zelvora
