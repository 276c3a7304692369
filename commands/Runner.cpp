#include "commands/Runner.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "BuildSettings.h"
#include "ciphers/UEncrypt.h"
#include "codecs/Progress.h"
#include "commands/Streaming.h"

namespace zelvora {

std::string DefaultRc4Key() {
  // The build checks that the setting is an even number of hexadecimal digits.
  return HexToBytes(settings::kRc4KeyHex);
}

CommandEnvironment MakeEnvironment(std::string rc4Key) {
  CommandEnvironment environment;
  environment.rc4Key = std::move(rc4Key);
  return environment;
}

namespace {

// What ended a step early, if anything.
using Ending = std::optional<Failure>;

Outcome outcomeOf(const Failure& failure) {
  if (std::holds_alternative<Refusal>(failure)) return Outcome::refused;
  if (std::holds_alternative<Cancellation>(failure)) return Outcome::cancelled;
  return Outcome::failed;
}

// One command's run through the flow: the source (held, at hand or read in pieces), the checks,
// the transformation (whole, or in pieces for a front end that takes the result in parts), the
// write and the last-job line. Each step returns what ended the command early; run() tells it.
class Flow {
 public:
  Flow(const Command& command, FrontEnd& frontEnd, CommandEnvironment& environment)
      : command_(command),
        source_(frontEnd),
        target_(frontEnd),
        user_(frontEnd),
        environment_(environment) {}

  Outcome run() {
    Ending ending;
    try {
      ending = carryOut();
    } catch (const InputOutputError& error) {
      ending = IoFailure{error.what()};
    } catch (const Cancelled&) {
      ending = Cancellation{};
    }
    if (ending) {
      user_.showFailure(*ending);
      return outcomeOf(*ending);
    }
    if (!command_.lastJob.empty()) user_.setLastJob(command_.lastJob);
    return Outcome::done;
  }

 private:
  Ending carryOut() {
    if (Ending ended = takeSource()) return ended;
    readKeyField();
    if (!inParts_) return transformWhole();
    if (Ending ended = runChecks()) return ended;
    return transformInParts();
  }

  // The key field, read here (it is the user's) for the checks to come.
  void readKeyField() {
    for (const Check& check : command_.checks)
      if (check.accepts != nullptr && check.subject == Check::Subject::keyField)
        environment_.keyField = user_.readKeyField();
  }

  // The source. A target that takes parts may have it at hand, where it lies, for a row that
  // streams or checks it: else it is read a piece at a time, or held whole when the
  // transformation takes it whole or a check must see all of it. Any other target has it held.
  Ending takeSource() {
    inParts_ = Streams(command_) && target_.takesParts();
    if (command_.source == Pane::none) {
      whole_ = std::string_view();
      return std::nullopt;
    }
    try {
      if (target_.takesParts() && (inParts_ || ChecksSource(command_))) {
        whole_ = source_.sourceAtHand(command_.source);
        atHand_ = whole_.has_value();
      }
      if (!whole_ && inParts_ && !ChecksWholeSource(command_)) {
        pending_.resize(source_.pieceSize());
        readMore();
      } else if (!whole_) {
        whole_ = source_.holdSource(command_.source);
      }
    } catch (const std::bad_alloc&) {
      return OutOfMemory{OutOfMemory::Phase::reading, 0};
    }
    if (whole_) sourceBytes_ = whole_->size();
    // A source read in pieces is checked a piece at a time, so nothing may be written before
    // the last piece has passed.
    holdsResult_ = command_.streaming.holdsResult || (!whole_ && ChecksSource(command_));
    return std::nullopt;
  }

  // The empty-pane check, then the row's checks in order; of a source that comes in pieces, the
  // first piece (the others as they are read).
  Ending runChecks() {
    if (Ending refused = emptyCheck()) return refused;
    return rowChecks();
  }

  Ending emptyCheck() const {
    const bool empty = whole_ ? whole_->empty() : filled_ == 0;
    if (command_.emptyCheck && empty) return Refusal{nullptr, kEmptyPaneMessage, 0};
    return std::nullopt;
  }

  Ending rowChecks() {
    const std::string_view first = whole_ ? *whole_ : std::string_view(pending_.data(), filled_);
    for (const Check& check : command_.checks) {
      if (check.accepts == nullptr) continue;
      if (check.subject == Check::Subject::keyField) {
        if (!check.accepts(environment_.keyField)) return Refusal{&check, check.message, 0};
      } else if (Ending refused = checkSource(check, first)) {
        return refused;
      }
    }
    piecesChecked_ = true;
    return std::nullopt;
  }

  // One check of the source's `text`. A source at hand is checked a piece at a time by a check
  // that can be, and so refused at its first piece that holds a refused byte: the bytes behind
  // that piece (a mapped file's pages) are never read.
  Ending checkSource(const Check& check, std::string_view text) {
    const std::size_t piece =
        atHand_ && check.bytewise ? std::max<std::size_t>(source_.pieceSize(), 1) : text.size();
    std::size_t from = 0;
    do {
      const std::size_t to = text.size() - from <= piece ? text.size() : from + piece;
      if (!check.accepts(text.substr(from, to - from))) return Refusal{&check, check.message, to};
      from = to;
    } while (from < text.size());
    return std::nullopt;
  }

  // The empty-pane check, then the row's checks and the transformation, both in the work the
  // front end runs (the window's worker: no check of a large text holds up the window).
  Ending transformWhole() {
    if (Ending refused = emptyCheck()) return refused;
    std::string result;
    Ending refused;
    if (Ending stopped = guarded([&] {
          user_.runTransformation([&] {
            refused = rowChecks();
            if (!refused) result = command_.transform(*whole_, environment_);
          });
        })) {
      return stopped;
    }
    if (refused) return refused;
    source_.releaseSource(whole_->size());  // its memory is free for the write
    if (command_.target != Pane::none) {
      const std::size_t resultBytes = result.size();
      try {
        target_.writeWholeTarget(command_.target, std::move(result));
      } catch (const std::bad_alloc&) {
        return OutOfMemory{OutOfMemory::Phase::writing, resultBytes};
      }
    }
    return std::nullopt;
  }

  Ending transformInParts() {
    Ending ending;
    user_.runTransformation([&] { ending = streamPieces(); });
    return ending;
  }

  Ending streamPieces() {
    std::unique_ptr<IncrementalTransform> transformer;
    if (Ending stopped = guarded([&] { transformer = OpenStreaming(command_, environment_); })) {
      return stopped;
    }
    return whole_ ? streamAtHand(*transformer) : streamRead(*transformer);
  }

  // A source at hand: a piece that holds no cut is widened until it holds one or reaches the end.
  // After the first piece, a row whose pieces transform side by side is handed several at a time,
  // as many as the result of the last allows (AtHandWindow).
  Ending streamAtHand(IncrementalTransform& transformer) {
    const std::string_view whole = *whole_;
    std::size_t offset = 0;
    const std::size_t piece = source_.pieceSize();
    std::size_t window = AtHandWindow(command_, piece, -1);
    for (bool last = false; !last;) {
      const std::string_view rest = whole.substr(offset);
      last = rest.size() <= window;
      const std::size_t before = out_.size();
      std::size_t taken = 0;
      if (Ending stopped =
              guarded([&] { taken = transformer.consume(rest.substr(0, window), last, out_); })) {
        return stopped;
      }
      if (offset == 0 && !last) {
        if (Ending stopped = reserveHeldResult(taken)) return stopped;
      }
      offset += taken;
      const double resultPerByte =
          taken == 0 ? 0 : static_cast<double>(out_.size() - before) / static_cast<double>(taken);
      window = taken == 0 ? 2 * window : AtHandWindow(command_, piece, resultPerByte);
      source_.releaseSource(offset);
      if (Ending stopped = flush(last)) return stopped;
    }
    return std::nullopt;
  }

  // A result held until it is whole grows as its first `taken` bytes foretell, at once, instead
  // of by doubling (which holds the old and the new buffer while it copies).
  Ending reserveHeldResult(std::size_t taken) {
    if (!holdsResult_ || taken == 0) return std::nullopt;
    const double ratio = static_cast<double>(out_.size()) / static_cast<double>(taken);
    return guarded([&] {
      out_.reserve(static_cast<std::size_t>(ratio * static_cast<double>(whole_->size())) +
                   kStreamPiece);
    });
  }

  // A source read a piece at a time: the bytes after a piece's cut wait for the next one, and a
  // buffer that holds no cut grows.
  Ending streamRead(IncrementalTransform& transformer) {
    for (bool last = false; !last;) {
      last = atEnd_;
      std::size_t taken = 0;
      if (Ending stopped = guarded([&] {
            taken = transformer.consume(std::string_view(pending_.data(), filled_), last, out_);
          })) {
        return afterTheChecks(std::move(*stopped));
      }
      if (Ending stopped = flush(last)) return stopped;
      if (last) break;
      std::memmove(pending_.data(), pending_.data() + taken, filled_ - taken);
      filled_ -= taken;
      if (Ending stopped = guarded([&] {
            if (filled_ == pending_.size()) pending_.resize(2 * pending_.size());
          })) {
        return stopped;
      }
      if (Ending refused = readMore()) return refused;
    }
    return std::nullopt;
  }

  // Fills the buffer from the source until it is full or the source ends, then runs the row's
  // checks over the bytes just read (the first piece's wait for runChecks()); their refusal, if
  // any.
  Ending readMore() {
    const std::size_t from = filled_;
    while (filled_ < pending_.size() && !atEnd_) {
      const std::size_t got =
          source_.readSource(pending_.data() + filled_, pending_.size() - filled_);
      atEnd_ = got == 0;
      filled_ += got;
      sourceBytes_ += got;
    }
    if (!piecesChecked_) return std::nullopt;
    const std::string_view fresh(pending_.data() + from, filled_ - from);
    for (const Check& check : command_.checks) {
      if (check.accepts != nullptr && check.subject == Check::Subject::sourcePane &&
          !check.accepts(fresh)) {
        return Refusal{&check, check.message, sourceBytes_};
      }
    }
    return std::nullopt;
  }

  // A failure while a source read in pieces is still to be checked: the checks come before the
  // transformation, so the rest of the source is read and checked first, and a refusal is told
  // instead of the failure.
  Ending afterTheChecks(Failure failure) {
    if (!std::holds_alternative<Cancellation>(failure) && ChecksSource(command_)) {
      while (!atEnd_) {
        filled_ = 0;
        if (Ending refused = readMore()) return refused;
      }
    }
    return failure;
  }

  // Writes what the result holds; at the end of the source, writes at least once, so that an
  // empty result replaces the target pane's text too. A result that is held is written only
  // then.
  Ending flush(bool last) {
    if (holdsResult_ && !last) return std::nullopt;
    if (out_.empty() && (begun_ || !last)) return std::nullopt;
    try {
      target_.writeTarget(command_.target, out_);
    } catch (const std::bad_alloc&) {
      return OutOfMemory{OutOfMemory::Phase::writing, written_ + out_.size()};
    }
    written_ += out_.size();
    begun_ = true;
    out_.clear();
    return std::nullopt;
  }

  // Runs a step of the transformation; what ended it early.
  template <typename Work>
  Ending guarded(Work work) {
    try {
      work();
      return std::nullopt;
    } catch (const Cancelled&) {
      return Cancellation{};
    } catch (const std::bad_alloc&) {
      return OutOfMemory{OutOfMemory::Phase::transforming, sourceBytes_};
    } catch (const std::exception& error) {
      // Error carries the routine's own message; any other exception is told the same way, and
      // the program goes on.
      return RoutineError{error.what()};
    }
  }

  const Command& command_;
  CommandSource& source_;
  CommandTarget& target_;
  CommandUser& user_;
  CommandEnvironment& environment_;
  bool inParts_ = false;
  bool holdsResult_ = false;
  std::size_t sourceBytes_ = 0;

  // The source: whole (held or at hand), or read into a buffer of pieces not yet transformed.
  std::optional<std::string_view> whole_;
  bool atHand_ = false;
  std::string pending_;
  std::size_t filled_ = 0;
  bool piecesChecked_ = false;  // the checks have run: each piece read is checked as it comes
  bool atEnd_ = false;

  // The part of the result not yet written, and how much was.
  std::string out_;
  std::size_t written_ = 0;
  bool begun_ = false;
};

}  // namespace

Outcome RunCommand(const Command& command, FrontEnd& frontEnd, CommandEnvironment& environment) {
  switch (command.action) {
    case Action::showAbout:
      frontEnd.showAbout();
      return Outcome::done;
    case Action::closeWindow:
      frontEnd.closeWindow();
      return Outcome::done;
    case Action::openHomepage:
      frontEnd.openHomepage();
      return Outcome::done;
    case Action::showMessage:
      frontEnd.showMessage(command.message);
      if (!command.lastJob.empty()) frontEnd.setLastJob(command.lastJob);
      return Outcome::done;
    case Action::transform:
      break;
  }
  return Flow(command, frontEnd, environment).run();
}

}  // namespace zelvora
