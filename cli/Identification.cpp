#include "cli/Identification.h"

#include <algorithm>

#include "cli/Io.h"

namespace zelvora::cli {
namespace {

std::string whatItMade(const DecoderReading& reading) {
  using Kind = DecoderReading::Kind;
  switch (reading.kind) {
    case Kind::accepted:
      return (reading.readsAsText ? "accepts, text: " : "accepts, bytes: ") + reading.preview;
    case Kind::refused:
      return "refuses: " + reading.preview;
    case Kind::failed:
      return "fails: " + reading.preview;
    case Kind::empty:
      return "gives nothing";
    case Kind::unchanged:
      return "leaves the text as it is";
  }
  return {};
}

}  // namespace

std::string IdentificationText(const Identification& identification) {
  std::size_t widest = 0;
  for (const DecoderReading& reading : identification.readings) {
    widest = std::max(widest, reading.command->name.size());
  }
  std::string text;
  if (identification.accepted == 0) text += "No decoder accepts this text.\n";
  if (identification.partial) {
    text += "Tried on its first " + std::to_string(identification.tried) + " bytes.\n";
  }
  for (const DecoderReading& reading : identification.readings) {
    std::string name(reading.command->name);
    name.resize(widest, ' ');
    text += name + "  " + whatItMade(reading) + "\n";
  }
  return text;
}

std::string IdentifiedStart(Source& source) {
  std::string start(kIdentifiedBytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < start.size()) {
    const std::size_t got = source.read(start.data() + filled, start.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  start.resize(filled);
  return start;
}

}  // namespace zelvora::cli
