#pragma once

// A front end that takes the result in parts, as the command line does, for running command rows
// in tests: the source is handed over in pieces of a given size, at hand or held whole; the
// target pane and the last-job line are strings, and what the user would be shown is recorded.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/Runner.h"
#include "tests/support/Messages.h"

namespace zelvora {

// How the fake front end hands over its source.
enum class Delivery { pieces, atHand, held };

class PartsFrontEnd : public FrontEnd {
 public:
  // `readSize`: the most a read hands over (a pipe's short reads); `pieceSize`: what the flow
  // reads before it transforms (small pieces make the cuts dense).
  PartsFrontEnd(std::string source, Delivery delivery, std::size_t readSize,
                std::size_t pieceSize = kStreamPiece)
      : source_(std::move(source)),
        delivery_(delivery),
        readSize_(readSize),
        pieceSize_(pieceSize) {}

  std::string target;
  std::string keyField{kDefaultKeyField};
  std::string lastJob{kLastJobAtStart};
  std::vector<std::string> messages, errors;  // as RecordShown() words them
  std::vector<Failure> failures;
  int targetWrites = 0;
  bool held = false;        // the whole source was asked for
  bool readAtHand = false;  // a source at hand was read as well: the flow must not
  std::size_t read = 0;     // bytes handed over by readSource

  bool takesParts() const override { return true; }
  std::size_t pieceSize() const override { return pieceSize_; }
  std::string_view holdSource(Pane) override {
    held = true;
    return source_;
  }
  std::optional<std::string_view> sourceAtHand(Pane) override {
    if (delivery_ == Delivery::pieces) return std::nullopt;
    return std::string_view(source_);
  }
  std::size_t readSource(char* into, std::size_t room) override {
    if (delivery_ != Delivery::pieces) readAtHand = true;
    const std::size_t count = std::min({room, readSize_, source_.size() - read});
    std::copy_n(source_.data() + read, count, into);
    read += count;
    return count;
  }
  void writeTarget(Pane, std::string_view bytes) override {
    if (targetWrites++ == 0) target.clear();
    target += bytes;
  }
  std::string readKeyField() override { return keyField; }
  void showMessage(std::string_view utf8) override { messages.emplace_back(utf8); }
  void showFailure(const Failure& failure) override {
    failures.push_back(failure);
    RecordShown(failure, messages, errors);
  }
  void setLastJob(std::string_view utf8) override { lastJob = utf8; }

 private:
  std::string source_;
  Delivery delivery_;
  std::size_t readSize_;
  std::size_t pieceSize_;
};

}  // namespace zelvora
