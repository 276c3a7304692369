#pragma once

// zelvora-cli --identify [FILE]: which decoders take the input (commands/Identify.h), one decoder
// a line.

#include <string>

#include "commands/Identify.h"

namespace zelvora::cli {

class Source;

// The lines --identify prints: a first line when no decoder accepts the text or only its start
// was tried, then one line a decoder, its command-line name and what it made of the text.
std::string IdentificationText(const Identification& identification);

// Reads the start of the input (as much as IdentifyText tries, and a byte more to know whether
// there is more) into a text for the trial.
std::string IdentifiedStart(Source& source);

}  // namespace zelvora::cli
