#pragma once

// "What is this?": which decoders take a text, each with the start of what it makes of it, for
// the window's command search and zelvora-cli --identify. Each decoder runs through the one flow
// (its checks, then its transformation) on the text's first kIdentifiedBytes at most.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "commands/CommandTable.h"

namespace zelvora {

// How much of a text is tried: a longer one is cut after its last line break in that much, or
// else at a multiple of 8 bytes (a whole number of every decoder's digit groups).
inline constexpr std::size_t kIdentifiedBytes = std::size_t{16} << 10;
// How many characters of a result a reading shows.
inline constexpr std::size_t kPreviewCharacters = 40;

// What one decoder made of the text.
struct DecoderReading {
  enum class Kind {
    accepted,   // its result is `preview`
    refused,    // a check refused the text: `preview` is the check's message (UTF-8)
    failed,     // its routine raised an error: `preview` is the error box's text (UTF-8)
    empty,      // it gave an empty result
    unchanged,  // its result is the text itself
  };
  const Command* command = nullptr;
  Kind kind = Kind::refused;
  // The start of the result, UTF-8: each character of the pane code page as it is, each byte
  // that is no character, and each control but the space, as \xHH (\t, \r, \n for those), and
  // "..." after the last character when the result goes on.
  std::string preview;
  bool readsAsText = false;  // every byte of the result is a printable character or a line break
};

struct Identification {
  // The decoders that accept the text first, best first: those whose result reads as text before
  // those whose result is bytes; then those with a digit check that accepted the text before
  // those that take any text, the one with fewer digits first; then in the table's order. After
  // them, every other decoder (the rows that read the lower pane) in the table's order.
  std::vector<DecoderReading> readings;
  std::size_t accepted = 0;  // how many of the readings come first as accepted
  std::size_t tried = 0;     // how many bytes of the text were tried
  bool partial = false;      // the text is longer than what was tried
};

// Tries every decoder on the text (bytes of the pane code page), with the key field of
// `environment` (copied: the text's trial leaves it as it was). Runs on any thread; the routines
// report progress, so a Cancelled from the listener passes on.
Identification IdentifyText(std::string_view text, const CommandEnvironment& environment);

// The start of a result as a reading shows it (see DecoderReading::preview).
std::string PreviewOf(std::string_view result);

}  // namespace zelvora
