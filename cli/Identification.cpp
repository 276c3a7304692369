/*
 * Turns the outcome of trying the decoders into the lines of --identify, and reads the start of
 * the input for that trial. IdentifiedStart supplies the bytes, and IdentificationText later lays
 * out the finished readings in the order it receives them.
 */
#include "cli/Identification.h"

#include <algorithm>

#include "cli/Io.h"
#include "cli/Translate.h"

namespace zelvora::cli {
namespace {

std::string whatItMade(const DecoderReading& reading) {
  using Kind = DecoderReading::Kind;
  switch (reading.kind) {
    case Kind::accepted:
      return Fill(reading.readsAsText ? Tr("accepts, text: %1") : Tr("accepts, bytes: %1"),
                  {reading.preview});
    case Kind::refused:
      return Fill(Tr("refuses: %1"), {reading.preview});
    case Kind::failed:
      return Fill(Tr("fails: %1"), {reading.preview});
    case Kind::empty:
      return Tr("gives nothing");
    case Kind::unchanged:
      return Tr("leaves the text as it is");
  }
  return {};
}

}  // namespace

std::string IdentificationText(const Identification& identification) {
  std::size_t widest = 0;
  // A first pass finds the longest name, so that the second can pad every name to it and align the
  // results.
  for (const DecoderReading& reading : identification.readings) {
    widest = std::max(widest, reading.command->name.size());
  }
  std::string text;
  if (identification.accepted == 0) text += std::string(Tr("No decoder accepts this text.")) + "\n";
  if (identification.partial) {
    text += Fill(Tr("Tried on its first %1 bytes."), {std::to_string(identification.tried)}) + "\n";
  }
  for (const DecoderReading& reading : identification.readings) {
    std::string name(reading.command->name);
    name.resize(widest, ' ');
    text += name + "  " + whatItMade(reading) + "\n";
  }
  return text;
}

std::string IdentifiedStart(Source& source) {
  // The extra byte is the sign of more input: a result longer than kIdentifiedBytes means the
  // input goes on.
  std::string start(kIdentifiedBytes + 1, '\0');
  std::size_t filled = 0;
  // One read may return less than was asked, as a pipe does, so reading goes on until the text is
  // full or a read returns 0.
  while (filled < start.size()) {
    const std::size_t got = source.read(start.data() + filled, start.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  start.resize(filled);
  return start;
}

}  // namespace zelvora::cli
