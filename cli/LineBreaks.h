#pragma once

// What zelvora-cli says, besides a command's own message, when a line break (or a zero byte) in
// the input is what a shell user would not guess to be the cause: `echo` ends its text with a
// line break, and `base64` wraps its lines, but the digit checks refuse line breaks, and some
// decoders read them as data. Each line is English, for the standard error.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "commands/CommandTable.h"

namespace zelvora::cli {

// The line under a refusal: when `message` is the message of one of the row's checks, and the
// text that check refused (the source, or the key field) holds a line break or a zero byte before
// which it would pass, that byte is what the check refused. The line names its position (from 1)
// and how to leave it out. nullopt for any other refusal.
std::optional<std::string> RefusalHint(const Command& command, std::string_view message,
                                       std::string_view source, std::string_view keyField);

// True for the rows that take a line break in without a refusal but not as a line break:
// MIMEDecode and XXDecode read it as a digit, RC4 decryption gives nothing for a text with it.
bool ReadsLineBreaksAsData(const Command& command);

// The warning of such a row whose source held its first line break at `position` (from 1).
std::string LineBreakWarning(const Command& command, std::size_t position);

// The first carriage return or line feed of a source that is seen a piece at a time, in order.
class FirstLineBreak {
 public:
  void scan(std::string_view piece);
  // How many bytes were seen; once a line break is found, no further byte is looked at.
  std::size_t seen() const { return seen_; }
  std::optional<std::size_t> position() const { return position_; }  // from 1

 private:
  std::size_t seen_ = 0;
  std::optional<std::size_t> position_;
};

}  // namespace zelvora::cli
