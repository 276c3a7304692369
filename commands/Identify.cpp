/*
 * Tries the decoder rows of the command table on the start of a text and sorts what they make of
 * it, likeliest first. IdentifyText cuts the text once, then readingOf runs each row through
 * RunCommand with a fresh Trial, which plays the panes and the user and keeps the result or the
 * failure's words. The outcome and that result decide the reading's kind. Accepted readings are
 * ranked by whether the result reads as text, then by how few byte values the row's check lets
 * through; the others follow in table order.
 */
#include "commands/Identify.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"
#include "commands/Runner.h"

namespace zelvora {
namespace {

// A front end over the text alone: what the flow shows or writes is kept.
class Trial final : public FrontEnd {
 public:
  // The text is not copied, so it must outlive the trial.
  Trial(std::string_view text, std::string keyField)
      : text_(text), keyField_(std::move(keyField)) {}

  std::string_view holdSource(Pane) override { return text_; }
  void writeTarget(Pane, std::string_view bytes) override { result = bytes; }
  // The flow hands the result over here, since takesParts() stays false; moving it saves a copy.
  void writeWholeTarget(Pane, std::string&& bytes) override { result = std::move(bytes); }
  std::string readKeyField() override { return keyField_; }
  void showMessage(std::string_view) override {}
  // A refusal's message, or the error box's text (UTF-8); nothing for the others.
  void showFailure(const Failure& failure) override {
    if (const auto* refusal = std::get_if<Refusal>(&failure)) {
      told = std::string(refusal->message);
    } else if (const auto* memory = std::get_if<OutOfMemory>(&failure)) {
      told = OutOfMemoryText(*memory);
    } else if (const auto* error = std::get_if<RoutineError>(&failure)) {
      // The message is in the pane code page, so the "." rule looks at its last byte before the
      // conversion to UTF-8.
      told = CodePageToUtf8(ErrorBoxText(error->message));
    }
  }
  void setLastJob(std::string_view) override {}

  std::string result;
  std::string told;

 private:
  std::string_view text_;
  std::string keyField_;
};

bool isDecoder(const Command& row) {
  return row.action == Action::transform && row.source == Pane::decode;
}

// The part of the text that is tried.
std::string_view triedPart(std::string_view text) {
  if (text.size() <= kIdentifiedBytes) return text;
  const std::string_view part = text.substr(0, kIdentifiedBytes);
  const std::size_t lastBreak = part.find_last_of("\r\n");
  // The break stays in the part. One at offset 0 is passed over, as it would leave a single byte
  // to try.
  if (lastBreak != std::string_view::npos && lastBreak > 0) return part.substr(0, lastBreak + 1);
  // 16384 is a multiple of 8 already; the rounding counts only if kIdentifiedBytes changes.
  return part.substr(0, part.size() / 8 * 8);
}

// The check of the row's source, if any: how many byte values it accepts alone (its digits,
// with the space and "=" it lets pass), or 256 for a row that takes any byte.
std::size_t digitsOf(const Command& row) {
  for (const Check& check : row.checks) {
    if (check.accepts == nullptr || check.subject != Check::Subject::sourcePane) continue;
    // A check that is not bytewise cannot be counted by single bytes, so its row ranks with those
    // that take any byte.
    if (!check.bytewise) return 256;
    std::size_t digits = 0;
    for (int value = 0; value < 256; ++value) {
      const char byte = static_cast<char>(value);
      if (check.accepts(std::string_view(&byte, 1))) ++digits;
    }
    return digits;
  }
  return 256;
}

bool isPrintable(char16_t unit) {
  return unit >= 0x20 && unit != 0x7F && !(unit >= kFirstByteUnit && unit <= kLastByteUnit);
}

// For example, 0x20AC takes the third branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void appendEscape(std::string& out, unsigned value) {
  switch (value) {
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    default:
      break;
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[(value >> 4) & 0xF];
  out += kHex[value & 0xF];
}

bool readsAsText(std::string_view result) {
  // Looks at the whole result, not just the preview, so one stray byte near its end makes this
  // false.
  const std::u16string units = CodePageToUtf16(result);
  return std::all_of(units.begin(), units.end(), [](char16_t unit) {
    return isPrintable(unit) || unit == '\t' || unit == '\r' || unit == '\n';
  });
}

DecoderReading readingOf(const Command& row, std::string_view part,
                         const CommandEnvironment& environment) {
  // RunCommand works on a copy, so a row leaves nothing in the environment for the next one.
  CommandEnvironment own = environment;
  Trial trial(part, own.keyField);
  const Outcome outcome = RunCommand(row, trial, own);
  DecoderReading reading{.command = &row};
  if (outcome == Outcome::refused) {
    reading.kind = DecoderReading::Kind::refused;
    reading.preview = std::move(trial.told);
  } else if (outcome != Outcome::done) {
    reading.kind = DecoderReading::Kind::failed;
    reading.preview = std::move(trial.told);
  } else if (trial.result.empty()) {
    reading.kind = DecoderReading::Kind::empty;
  } else if (trial.result == part) {
    // Tested before accepted: a decoder that hands the text back unchanged tells nothing about it
    // and must not be ranked.
    reading.kind = DecoderReading::Kind::unchanged;
  } else {
    reading.kind = DecoderReading::Kind::accepted;
    reading.preview = PreviewOf(trial.result);
    reading.readsAsText = readsAsText(trial.result);
  }
  return reading;
}

}  // namespace

std::string PreviewOf(std::string_view result) {
  // Enough bytes for the characters shown, and one more to tell whether the result goes on.
  constexpr std::size_t kBytes = 2 * kPreviewCharacters + 2;
  // 82 bytes hold at least 41 characters of one or two bytes, so a character split by the cut lies
  // past the 40 shown.
  const std::u16string units = CodePageToUtf16(result.substr(0, kBytes));
  std::string out;
  std::size_t shown = 0;
  std::size_t at = 0;
  for (; at < units.size() && shown < kPreviewCharacters; ++at, ++shown) {
    const char16_t unit = units[at];
    // A surrogate pair is two units but one character, so `at` moves twice and `shown` once: D83D
    // DE00 gives 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < units.size()) {
      appendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[at + 1] - 0xDC00));
      ++at;
    } else if (unit >= kFirstByteUnit && unit <= kLastByteUnit) {
      appendEscape(out, unit - kByteUnitBase);
    } else if (!isPrintable(unit)) {
      appendEscape(out, unit);
    } else {
      appendUtf8(out, unit);
    }
  }
  if (at < units.size() || result.size() > kBytes) out += "...";
  return out;
}

Identification IdentifyText(std::string_view text, const CommandEnvironment& environment) {
  Identification found;
  const std::string_view part = triedPart(text);
  found.tried = part.size();
  found.partial = part.size() < text.size();
  std::vector<DecoderReading> others;
  for (const Command& row : CommandTable()) {
    if (!isDecoder(row)) continue;
    DecoderReading reading = readingOf(row, part, environment);
    (reading.kind == DecoderReading::Kind::accepted ? found.readings : others)
        .push_back(std::move(reading));
  }
  const auto rank = [](const DecoderReading& reading) {
    const std::size_t digits = digitsOf(*reading.command);
    // false sorts before true, so {false, 256}, text from a row that takes any byte, precedes
    // {true, 18}, bytes from a row with a narrow check.
    return std::pair{!reading.readsAsText, digits};
  };
  std::stable_sort(
      found.readings.begin(), found.readings.end(),
      [&](const DecoderReading& a, const DecoderReading& b) { return rank(a) < rank(b); });
  // Must be taken before the others are appended, or it would count them too.
  found.accepted = found.readings.size();
  found.readings.insert(found.readings.end(), others.begin(), others.end());
  return found;
}

}  // namespace zelvora
