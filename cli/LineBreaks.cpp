#include "cli/LineBreaks.h"

#include <algorithm>
#include <cstring>

namespace zelvora::cli {
namespace {

// The rows that read a line break as data, and what each makes of it.
struct DataReader {
  std::string_view command;
  std::string_view reads;
};

constexpr DataReader kDataReaders[] = {
    {"mime-decode", "which MIMEDecode reads as the digit A (0), shifting every later digit"},
    {"xx-decode", "which XXDecode reads as the digit + (0), shifting every later digit"},
    {"rc4-decrypt", "and RC4 decryption gives nothing for a text with a character outside Base64"},
};

const DataReader* dataReaderOf(const Command& command) {
  for (const DataReader& reader : kDataReaders) {
    if (reader.command == command.name) return &reader;
  }
  return nullptr;
}

std::size_t firstOf(std::string_view text, char byte) {
  const void* found = std::memchr(text.data(), byte, text.size());
  return found == nullptr ? text.size()
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

// The offset of the first line break or zero byte, or the text's size.
std::size_t firstBreakOrZero(std::string_view text) {
  const std::size_t lineFeed = firstOf(text, '\n');
  const std::size_t carriageReturn = firstOf(text.substr(0, lineFeed), '\r');
  return firstOf(text.substr(0, carriageReturn), '\0');
}

}  // namespace

std::optional<std::string> RefusalHint(const Command& command, std::string_view message,
                                       std::string_view source, std::string_view keyField) {
  const auto check =
      std::find_if(command.checks.begin(), command.checks.end(),
                   [&](const Check& c) { return c.accepts != nullptr && c.message == message; });
  if (check == command.checks.end()) return std::nullopt;
  const bool ofKey = check->subject == Check::Subject::keyField;
  const std::string_view refused = ofKey ? keyField : source;
  const std::size_t at = firstBreakOrZero(refused);
  if (at == refused.size() || !check->accepts(refused.substr(0, at))) return std::nullopt;

  const std::string what = ofKey ? "the key (--key)" : "the input";
  const std::string position = "byte " + std::to_string(at + 1);
  if (refused[at] == '\0') {
    return what + " holds a zero byte at " + position +
           ", which the check refuses: remove zero bytes with tr -d '\\000'";
  }
  if (ofKey) {
    return what + " holds a line break at " + position +
           ", which the check refuses: give the key without it (--key-file reads the first line "
           "of its file, without the line break)";
  }
  if (refused.find_first_not_of("\r\n", at) == std::string_view::npos) {
    return what + " ends with a line break at " + position +
           ", which the check refuses; echo adds one: give the text with printf '%s' "
           "instead, or remove line breaks with tr -d '\\r\\n'";
  }
  return what + " holds a line break at " + position +
         ", which the check refuses: remove line breaks with tr -d '\\r\\n'";
}

bool ReadsLineBreaksAsData(const Command& command) {
  return dataReaderOf(command) != nullptr;
}

std::string LineBreakWarning(const Command& command, std::size_t position) {
  const DataReader* reader = dataReaderOf(command);
  return "warning: the input holds a line break at byte " + std::to_string(position) + ", " +
         std::string(reader != nullptr ? reader->reads : "") +
         "; remove line breaks first with tr -d '\\r\\n'";
}

void FirstLineBreak::scan(std::string_view piece) {
  if (!position_) {
    const std::size_t lineFeed = firstOf(piece, '\n');
    const std::size_t at = firstOf(piece.substr(0, lineFeed), '\r');
    if (at < piece.size()) position_ = seen_ + at + 1;
  }
  seen_ += piece.size();
}

}  // namespace zelvora::cli
