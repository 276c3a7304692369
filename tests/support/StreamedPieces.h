#pragma once

// A row's streaming form fed a source in pieces, beside its whole-text transformation: what the
// differential tests and the streaming fuzz target compare. Neither uses a test framework; a
// transformer that breaks its contract raises std::logic_error, which fails a test or stops a
// fuzz run.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands/CommandTable.h"
#include "commands/Streaming.h"

namespace zelvora {

// The rows that have a streaming form, in the table's order.
inline std::vector<const Command*> StreamingRows() {
  std::vector<const Command*> rows;
  for (const Command& command : CommandTable()) {
    if (Streams(command)) rows.push_back(&command);
  }
  return rows;
}

// True when every check of the row's source pane accepts the text (a row need not stream a
// source its check refuses as it transforms it whole).
inline bool SourceAccepted(const Command& command, std::string_view text) {
  return std::all_of(command.checks.begin(), command.checks.end(), [&](const Check& check) {
    return check.accepts == nullptr || check.subject != Check::Subject::sourcePane ||
           check.accepts(text);
  });
}

// What a run ended with: the result, or "error: " and the message of the error it raised.
inline std::string ErrorText(const std::exception& error) {
  return std::string("error: ") + error.what();
}

// The row's whole-text transformation of the source.
inline std::string WholeTransformation(const Command& command, std::string_view source,
                                       CommandEnvironment environment) {
  try {
    return command.transform(source, environment);
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& error) {
    return ErrorText(error);
  }
}

// The row's streaming form fed the source as the flow feeds it: each call's text runs from where
// the last one stopped to the next of `ends` (a call that takes nothing is given the longer text
// up to the end after it), then the rest as the last piece. A transformer may raise the row's
// error when it is made, and later only on a row that holds its result; what it had produced is
// then dropped.
inline std::string StreamedTransformation(const Command& command, std::string_view source,
                                          const std::vector<std::size_t>& ends,
                                          CommandEnvironment environment) {
  std::unique_ptr<IncrementalTransform> transformer;
  try {
    transformer = OpenStreaming(command, environment);
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& error) {
    return ErrorText(error);
  }
  if (transformer == nullptr) throw std::logic_error("the row has no streaming form");
  std::string out;
  std::size_t offset = 0;
  try {
    for (const std::size_t end : ends) {
      if (end <= offset || end > source.size()) continue;
      const std::size_t taken =
          transformer->consume(source.substr(offset, end - offset), false, out);
      if (taken > end - offset) throw std::logic_error("a piece took more than it was given");
      offset += taken;
    }
    if (transformer->consume(source.substr(offset), true, out) != source.size() - offset) {
      throw std::logic_error("the last piece was not taken whole");
    }
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& error) {
    if (!command.streaming.holdsResult) {
      throw std::logic_error(std::string("a row that writes as it goes raised an error: ") +
                             error.what());
    }
    return ErrorText(error);
  }
  return out;
}

// The ends of pieces of 1 to `longest` bytes that cover `size` bytes, drawn from `next` (any
// source of numbers: a random generator, the bytes of a fuzz input).
template <typename Next>
std::vector<std::size_t> PieceEnds(std::size_t size, std::size_t longest, Next next) {
  std::vector<std::size_t> ends;
  for (std::size_t end = 0; end < size;) {
    end = std::min(size, end + 1 + static_cast<std::size_t>(next()) % longest);
    ends.push_back(end);
  }
  return ends;
}

// A text made of pieces that the rows' cut rules turn on, one chosen by each byte of `choices`
// below 0x40; a byte of 0x40 and above stands for itself. The first kWholeSequences pieces are
// whole UTF-8 sequences, as escapes or bytes: the two halves of a surrogate pair in each of their
// three-byte forms, characters of two and three bytes, the loose forms the decoder accepts. The
// others: escapes of bytes that start or continue a sequence alone, malformed escapes; pads,
// spaces and line breaks of the Base-N decoders; the code page's characters of each kind (a trail
// below 0x80 and a high trail) and bytes that are no character of it; a zero byte, digits and
// signs.
// With `wholeSequences`, a choice takes only the first kind of piece or an ASCII byte, so that
// the text is well-formed UTF-8 once its escapes are decoded.
inline constexpr std::size_t kWholeSequences = 24;
inline std::string PieceText(std::string_view choices, bool wholeSequences = false) {
  static constexpr std::string_view kPieces[] = {
      // Whole sequences.
      "%ED%A0%BD", "%ED%B8%80", "%AD%AD%80", "%AD%B0%89", "%FD%B0%80", "\xED\xA0\xBD",
      "\xED\xB8\x80", "%ed%b8%80", "%EA%B0%80", "%ea%b0%80", "%C3%A9", "\xC3\xA9", "%E2%82%AC",
      "%EF%9F%BE", "%80%80", "%C0%80", "+", "%20", "%0D%0A", "\r\n", " ", "%41", "%25", "%2B",
      // The others.
      "%ED", "%B0", "%A0", "%80", "%BF", "%C3", "%E9", "%", "%4", "%zz", "%%41", "=", "==", "\n",
      "\r", "\x81\x5A", "\xB0\xA1", "\xC7\xD1", "\xC6\x53", "\xFE", "\xFF", "\x80", "\x81",
      "\xA1\xA1", "\xFE\x81\x5A", std::string_view("\0", 1), "0", "1", "7", "9", "/", ".", "*", "-",
      "\x01", "$", "#", "2", "8", "\x7F"};
  static_assert(std::size(kPieces) == 0x40);
  std::string text;
  for (const char c : choices) {
    const auto choice = static_cast<unsigned char>(c);
    if (choice < 0x40) {
      text += kPieces[wholeSequences ? choice % kWholeSequences : choice];
    } else {
      text += wholeSequences ? static_cast<char>(choice & 0x7F) : c;
    }
  }
  return text;
}

}  // namespace zelvora
