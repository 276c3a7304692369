#include "cli/LineBreaks.h"

#include <algorithm>

#include "commands/RefusalPlace.h"

#include "cli/Translate.h"

namespace zelvora::cli {
namespace {

// The rows that read a line break as data, and the warning for a line break at byte %1.
struct DataReader {
  std::string_view command;
  const char* warning;
};

constexpr DataReader kDataReaders[] = {
    {"mime-decode",
     TrMark("warning: the input holds a line break at byte %1, which MIMEDecode reads as the digit "
            "A (0), shifting every later digit; remove line breaks first with tr -d '\\r\\n'")},
    {"xx-decode",
     TrMark("warning: the input holds a line break at byte %1, which XXDecode reads as the digit "
            "+ (0), shifting every later digit; remove line breaks first with tr -d '\\r\\n'")},
    {"rc4-decrypt",
     TrMark("warning: the input holds a line break at byte %1, and RC4 decryption gives nothing "
            "for a text with a character outside Base64; remove line breaks first with tr -d "
            "'\\r\\n'")},
};

const DataReader* dataReaderOf(const Command& command) {
  for (const DataReader& reader : kDataReaders) {
    if (reader.command == command.name) return &reader;
  }
  return nullptr;
}

bool onlyBreaks(std::string_view text) {
  return text.find_first_not_of("\r\n") == std::string_view::npos;
}

// The hint for the byte at `offset` of the refused text; `toTheEnd`: only line breaks follow.
std::string hintText(bool ofKey, std::size_t offset, char byte, bool toTheEnd) {
  const std::string position = std::to_string(offset + 1);
  if (byte == '\0' && ofKey) {
    return Fill(Tr("the key (--key) holds a zero byte at byte %1, which the check refuses: remove "
                   "zero bytes with tr -d '\\000'"),
                {position});
  }
  if (byte == '\0') {
    return Fill(Tr("the input holds a zero byte at byte %1, which the check refuses: remove zero "
                   "bytes with tr -d '\\000'"),
                {position});
  }
  if (ofKey) {
    return Fill(Tr("the key (--key) holds a line break at byte %1, which the check refuses: give "
                   "the key without it (--key-file reads the first line of its file, without the "
                   "line break)"),
                {position});
  }
  if (toTheEnd) {
    return Fill(
        Tr("the input ends with a line break at byte %1, which the check refuses; echo adds "
           "one: give the text with printf '%s' instead, or remove line breaks with tr -d "
           "'\\r\\n'"),
        {position});
  }
  return Fill(Tr("the input holds a line break at byte %1, which the check refuses: remove line "
                 "breaks with tr -d '\\r\\n'"),
              {position});
}

}  // namespace

std::optional<std::string> RefusalHint(const Refusal& refusal, std::string_view source,
                                       std::string_view keyField) {
  if (refusal.check == nullptr) return std::nullopt;
  const Check& check = *refusal.check;
  const bool ofKey = check.subject == Check::Subject::keyField;
  const std::string_view refused = ofKey ? keyField : source;
  const std::string_view seen = ofKey ? refused : refused.substr(0, refusal.seen);
  const std::optional<std::size_t> at = RefusedAt(check, seen);
  if (!at) return std::nullopt;
  const char byte = refused[*at];
  if (byte != '\r' && byte != '\n' && byte != '\0') return std::nullopt;
  return hintText(ofKey, *at, byte, onlyBreaks(refused.substr(*at)));
}

bool ReadsLineBreaksAsData(const Command& command) {
  return dataReaderOf(command) != nullptr;
}

SourceNotes::SourceNotes(const Command& command)
    : command_(command), followed_(ChecksSource(command) || ReadsLineBreaksAsData(command)) {}

void SourceNotes::saw(std::string_view piece) {
  if (!followed_) return;
  if (piece.empty()) {
    ended_ = true;
    return;
  }
  if (found_) {
    if (onlyBreaksAfter_) onlyBreaksAfter_ = onlyBreaks(piece);
  } else {
    const std::size_t at = FirstLineBreak(piece, ChecksSource(command_));
    for (std::size_t k = 0; k < command_.checks.size(); ++k) {
      const Check& check = command_.checks[k];
      if (check.accepts == nullptr || check.subject != Check::Subject::sourcePane) continue;
      passedBefore_[k] = passedBefore_[k] && check.accepts(piece.substr(0, at));
    }
    if (at < piece.size()) {
      found_ = seen_ + at;
      foundByte_ = piece[at];
      onlyBreaksAfter_ = onlyBreaks(piece.substr(at));
    }
  }
  seen_ += piece.size();
}

std::optional<std::string> SourceNotes::refusalHint(const Refusal& refusal) const {
  if (refusal.check == nullptr || refusal.check->subject != Check::Subject::sourcePane) {
    return std::nullopt;
  }
  std::size_t index = 0;
  while (index < command_.checks.size() && &command_.checks[index] != refusal.check) ++index;
  if (index == command_.checks.size() || !found_ || !passedBefore_[index]) return std::nullopt;
  return hintText(false, *found_, foundByte_, ended_ && onlyBreaksAfter_);
}

std::optional<std::string> SourceNotes::warning() const {
  const DataReader* reader = dataReaderOf(command_);
  if (reader == nullptr || !found_) return std::nullopt;
  return Fill(Tr(reader->warning), {std::to_string(*found_ + 1)});
}

}  // namespace zelvora::cli
