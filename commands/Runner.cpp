#include "commands/Runner.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "BuildSettings.h"
#include "ciphers/UEncrypt.h"
#include "codecs/Progress.h"
#include "commands/Streaming.h"

namespace zelvora {
namespace {

// 279620268 as "279,620,268".
std::string withThousands(std::size_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

// What ended a step of the transformation before its end. A failure's text is told by the flow,
// which may first have a check to run on the rest of the source.
struct Stop {
  enum class Kind { none, cancelled, failed } kind = Kind::none;
  std::string error;  // the error box's text, for `failed`

  explicit operator bool() const { return kind != Kind::none; }
};

}  // namespace

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > 0x2E) text += '.';
  return text;
}

std::string ReadOutOfMemoryText() {
  return ErrorBoxText("Not enough memory to read the text of the source pane");
}

std::string TransformOutOfMemoryText(std::size_t sourceBytes) {
  return ErrorBoxText("Not enough memory for this command on a text of " +
                      withThousands(sourceBytes) + " bytes");
}

std::string WriteOutOfMemoryText(std::size_t resultBytes) {
  return ErrorBoxText("Not enough memory to show a result of " + withThousands(resultBytes) +
                      " bytes");
}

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

// One command's run through the flow: the source (held, at hand or read in pieces), the checks,
// the transformation (whole, or in pieces for a front end that takes the result in parts), the
// write and the last-job line.
class Flow {
 public:
  Flow(const Command& command, FrontEnd& frontEnd, CommandEnvironment& environment)
      : command_(command), frontEnd_(frontEnd), environment_(environment) {}

  Outcome run() {
    if (const auto ended = takeSource()) return *ended;
    if (const auto ended = runChecks()) return *ended;
    const Outcome outcome = inParts_ ? transformInParts() : transformWhole();
    if (outcome == Outcome::done && !command_.lastJob.empty()) {
      frontEnd_.setLastJob(command_.lastJob);
    }
    return outcome;
  }

 private:
  // The source: held whole when the transformation takes it whole or a check must see all of it;
  // else taken where it lies when the front end has it at hand, or read a piece at a time.
  std::optional<Outcome> takeSource() {
    inParts_ = Streams(command_) && frontEnd_.takesParts();
    if (command_.source == Pane::none) {
      whole_ = std::string_view();
      return std::nullopt;
    }
    try {
      if (!inParts_ || ChecksWholeSource(command_)) {
        whole_ = frontEnd_.holdSource(command_.source);
      } else {
        whole_ = frontEnd_.sourceAtHand(command_.source);
        if (!whole_) {
          pending_.resize(frontEnd_.pieceSize());
          readMore();
        }
      }
    } catch (const std::bad_alloc&) {
      frontEnd_.showError(ReadOutOfMemoryText());
      return Outcome::failed;
    }
    if (whole_) sourceBytes_ = whole_->size();
    // A source read in pieces is checked a piece at a time, so nothing may be written before
    // the last piece has passed.
    holdsResult_ = command_.streaming.holdsResult || (!whole_ && ChecksSource(command_));
    return std::nullopt;
  }

  // The empty-pane check, then the row's checks in order; of a source that comes in pieces, the
  // first piece (the others as they are read).
  std::optional<Outcome> runChecks() {
    const bool empty = whole_ ? whole_->empty() : filled_ == 0;
    if (command_.emptyCheck && empty) return refuse(kEmptyPaneMessage);
    for (const Check& check : command_.checks) {
      if (check.accepts == nullptr) continue;
      std::string_view examined;
      if (check.subject == Check::Subject::keyField) {
        environment_.keyField = frontEnd_.readKeyField();
        examined = environment_.keyField;
      } else {
        examined = whole_ ? *whole_ : std::string_view(pending_.data(), filled_);
      }
      if (!check.accepts(examined)) return refuse(check.message);
    }
    piecesChecked_ = true;
    return std::nullopt;
  }

  Outcome refuse(std::string_view message) {
    frontEnd_.showMessage(message);
    return Outcome::refused;
  }

  Outcome transformWhole() {
    std::string result;
    const Stop stop = guarded([&] {
      frontEnd_.runTransformation([&] { result = command_.transform(*whole_, environment_); });
    });
    if (stop) return told(stop);
    frontEnd_.releaseSource(whole_->size());  // its memory is free for the write
    if (command_.target != Pane::none) {
      const std::size_t resultBytes = result.size();
      try {
        frontEnd_.writeWholeTarget(command_.target, std::move(result));
      } catch (const std::bad_alloc&) {
        frontEnd_.showError(WriteOutOfMemoryText(resultBytes));
        return Outcome::failed;
      }
    }
    return Outcome::done;
  }

  Outcome transformInParts() {
    Outcome outcome = Outcome::done;
    try {
      frontEnd_.runTransformation([&] { outcome = streamPieces(); });
    } catch (const Cancelled&) {
      return Outcome::cancelled;
    }
    return outcome;
  }

  Outcome streamPieces() {
    std::unique_ptr<IncrementalTransform> transformer;
    const Stop opened = guarded([&] { transformer = OpenStreaming(command_, environment_); });
    if (opened) return told(opened);
    return whole_ ? streamAtHand(*transformer) : streamRead(*transformer);
  }

  // A source at hand: a piece that holds no cut is widened until it holds one or reaches the end.
  // After the first piece, a row whose pieces transform side by side is handed several at a time,
  // as many as the result of the last allows (AtHandWindow).
  Outcome streamAtHand(IncrementalTransform& transformer) {
    const std::string_view whole = *whole_;
    std::size_t offset = 0;
    const std::size_t piece = frontEnd_.pieceSize();
    std::size_t window = AtHandWindow(command_, piece, -1);
    for (bool last = false; !last;) {
      const std::string_view rest = whole.substr(offset);
      last = rest.size() <= window;
      const std::size_t before = out_.size();
      std::size_t taken = 0;
      const Stop stop =
          guarded([&] { taken = transformer.consume(rest.substr(0, window), last, out_); });
      if (stop) return told(stop);
      // A result held until it is whole grows as the first piece foretells, at once, instead of
      // by doubling (which holds the old and the new buffer while it copies).
      if (holdsResult_ && offset == 0 && taken > 0 && !last) {
        const double ratio = static_cast<double>(out_.size()) / static_cast<double>(taken);
        const Stop reserved = guarded([&] {
          out_.reserve(static_cast<std::size_t>(ratio * static_cast<double>(whole.size())) +
                       kStreamPiece);
        });
        if (reserved) return told(reserved);
      }
      offset += taken;
      const double resultPerByte =
          taken == 0 ? 0 : static_cast<double>(out_.size() - before) / static_cast<double>(taken);
      window = taken == 0 ? 2 * window : AtHandWindow(command_, piece, resultPerByte);
      frontEnd_.releaseSource(offset);
      if (!flush(last)) return Outcome::failed;
    }
    return Outcome::done;
  }

  // A source read a piece at a time: the bytes after a piece's cut wait for the next one, and a
  // buffer that holds no cut grows.
  Outcome streamRead(IncrementalTransform& transformer) {
    for (bool last = false; !last;) {
      last = atEnd_;
      std::size_t taken = 0;
      const Stop stop = guarded([&] {
        taken = transformer.consume(std::string_view(pending_.data(), filled_), last, out_);
      });
      if (stop) return toldAfterChecks(stop);
      if (!flush(last)) return Outcome::failed;
      if (last) break;
      std::memmove(pending_.data(), pending_.data() + taken, filled_ - taken);
      filled_ -= taken;
      const Stop grown = guarded([&] {
        if (filled_ == pending_.size()) pending_.resize(2 * pending_.size());
      });
      if (grown) return told(grown);
      if (const auto refused = readMore()) return *refused;
    }
    return Outcome::done;
  }

  // Fills the buffer from the source until it is full or the source ends, then runs the row's
  // checks over the bytes just read (the first piece's wait for runChecks()); their refusal, if
  // any.
  std::optional<Outcome> readMore() {
    const std::size_t from = filled_;
    while (filled_ < pending_.size() && !atEnd_) {
      const std::size_t got =
          frontEnd_.readSource(pending_.data() + filled_, pending_.size() - filled_);
      atEnd_ = got == 0;
      filled_ += got;
      sourceBytes_ += got;
    }
    if (!piecesChecked_) return std::nullopt;
    const std::string_view fresh(pending_.data() + from, filled_ - from);
    for (const Check& check : command_.checks) {
      if (check.accepts != nullptr && check.subject == Check::Subject::sourcePane &&
          !check.accepts(fresh)) {
        return refuse(check.message);
      }
    }
    return std::nullopt;
  }

  // A failure while a source read in pieces is still to be checked: the checks come before the
  // transformation, so the rest of the source is read and checked first, and a refusal is told
  // instead of the failure.
  Outcome toldAfterChecks(const Stop& stop) {
    if (stop.kind == Stop::Kind::failed && ChecksSource(command_)) {
      while (!atEnd_) {
        filled_ = 0;
        if (const auto refused = readMore()) return *refused;
      }
    }
    return told(stop);
  }

  // Writes what the result holds; at the end of the source, writes at least once, so that an
  // empty result replaces the target pane's text too. A result that is held is written only
  // then. False when memory ran out (and was told).
  bool flush(bool last) {
    if (holdsResult_ && !last) return true;
    if (out_.empty() && (begun_ || !last)) return true;
    try {
      frontEnd_.writeTarget(command_.target, out_);
    } catch (const std::bad_alloc&) {
      frontEnd_.showError(WriteOutOfMemoryText(written_ + out_.size()));
      return false;
    }
    written_ += out_.size();
    begun_ = true;
    out_.clear();
    return true;
  }

  // Runs a step of the transformation; what ended it early, with the error box's text.
  template <typename Work>
  Stop guarded(Work work) {
    try {
      work();
      return {};
    } catch (const Cancelled&) {
      return {Stop::Kind::cancelled, {}};
    } catch (const std::bad_alloc&) {
      return {Stop::Kind::failed, TransformOutOfMemoryText(sourceBytes_)};
    } catch (const std::exception& error) {
      // Error carries the routine's own message; any other exception is told the same way, and
      // the program goes on.
      return {Stop::Kind::failed, ErrorBoxText(error.what())};
    }
  }

  Outcome told(const Stop& stop) {
    if (stop.kind == Stop::Kind::cancelled) return Outcome::cancelled;
    frontEnd_.showError(stop.error);
    return Outcome::failed;
  }

  const Command& command_;
  FrontEnd& frontEnd_;
  CommandEnvironment& environment_;
  bool inParts_ = false;
  bool holdsResult_ = false;
  std::size_t sourceBytes_ = 0;

  // The source: whole (held or at hand), or read into a buffer of pieces not yet transformed.
  std::optional<std::string_view> whole_;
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
