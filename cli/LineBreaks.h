#pragma once

// What zelvora-cli says, besides a command's own message, when a line break (or a zero byte) in
// the input is what a shell user would not guess to be the cause: `echo` ends its text with a
// line break, and `base64` wraps its lines, but the digit checks refuse line breaks, and some
// decoders read them as data. Each line is English, for the standard error.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "commands/CommandTable.h"
#include "commands/Failure.h"

namespace zelvora::cli {

// The line under a refusal of a text the command line had whole (a source held or at hand, or
// the key field) by one of the row's checks: when the text that check refused holds a line break
// or a zero byte before which it would pass, that byte is what the check refused. The line names
// its position (from 1) and how to leave it out. nullopt for any other refusal. Of the source,
// only the bytes the check saw are searched for the break.
std::optional<std::string> RefusalHint(const Refusal& refusal, std::string_view source,
                                       std::string_view keyField);

// True for the rows that take a line break in without a refusal but not as a line break:
// MIMEDecode and XXDecode read it as a digit, RC4 decryption gives nothing for a text with it.
bool ReadsLineBreaksAsData(const Command& command);

// A source that the command line hands over a piece at a time, followed for the same notes: for
// a row that checks its source, the first line break or zero byte, whether the bytes before it
// pass each check of the source (such a check accepts a text exactly when it accepts each piece,
// see Check::bytewise) and whether only line breaks follow it; for a row that reads line breaks as
// data, the first line break. Once that byte is found, later pieces are only counted.
class SourceNotes {
 public:
  explicit SourceNotes(const Command& command);

  // The next bytes of the source, in order; an empty piece is its end.
  void saw(std::string_view piece);
  std::size_t seen() const { return seen_; }

  // As RefusalHint, for a refusal of the source seen so far.
  std::optional<std::string> refusalHint(const Refusal& refusal) const;
  // For a row that reads line breaks as data and whose source held one: its warning.
  std::optional<std::string> warning() const;

 private:
  const Command& command_;
  bool followed_ = false;  // the row checks its source or reads line breaks as data
  std::size_t seen_ = 0;
  std::optional<std::size_t> found_;  // offset of the first byte of note
  char foundByte_ = 0;
  std::array<bool, 2> passedBefore_{true, true};  // each check, on the bytes before it
  bool onlyBreaksAfter_ = true;
  bool ended_ = false;
};

}  // namespace zelvora::cli
