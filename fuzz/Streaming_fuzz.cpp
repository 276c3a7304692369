// Every row with a streaming form over one source cut into small pieces (so that the edges are
// dense): the pieces give what the row's whole-text transformation gives, its result or its
// error, for every source the row's check accepts. The source is the input's text as it is, or
// made of the pieces the cut rules turn on; a decode row may read instead what an encode row
// writes of it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/StreamedPieces.h"

using namespace zelvora;

namespace {

std::vector<const Command*> encodeRows() {
  std::vector<const Command*> rows;
  for (const Command& command : CommandTable()) {
    if (command.source == Pane::encode && command.action == Action::transform) {
      rows.push_back(&command);
    }
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<const Command*> streamingRows = StreamingRows();
  static const std::vector<const Command*> encoders = encodeRows();

  FuzzedDataProvider provider(data, size);
  const auto form = provider.ConsumeIntegral<std::uint8_t>();
  const std::size_t longest = provider.ConsumeIntegralInRange<std::size_t>(1, 16);
  const auto cuts = provider.ConsumeIntegral<std::uint32_t>();
  const auto key = provider.ConsumeIntegral<std::int16_t>();
  const std::string rest = provider.ConsumeRemainingBytesAsString();

  // Bit 0: made of pieces; bit 1: of whole UTF-8 sequences only; the bits above: the encode row
  // whose text the decode rows read (none when they are above the rows' count).
  const std::string source = (form & 1) != 0 ? PieceText(rest, (form & 2) != 0) : rest;
  const std::size_t encoderIndex = form >> 2;
  std::string encoded = source;
  if (encoderIndex < encoders.size()) {
    const Command& encoder = *encoders[encoderIndex];
    if (!SourceAccepted(encoder, source)) return 0;
    CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());
    encoded = WholeTransformation(encoder, source, environment);
    if (encoded.starts_with("error: ")) return 0;
  }

  CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());
  environment.keyField = std::to_string(key);
  for (const Command* row : streamingRows) {
    const std::string& text = row->source == Pane::decode ? encoded : source;
    if (!SourceAccepted(*row, text)) continue;
    std::minstd_rand pieceSizes(cuts);
    const std::vector<std::size_t> ends = PieceEnds(text.size(), longest, pieceSizes);
    const std::string whole = WholeTransformation(*row, text, environment);
    const std::string streamed = StreamedTransformation(*row, text, ends, environment);
    if (streamed != whole) {
      std::fprintf(stderr, "%.*s in pieces of up to %zu bytes differs from the whole text\n",
                   static_cast<int>(row->name.size()), row->name.data(), longest);
    }
    FUZZ_CHECK(streamed == whole);
  }
  return 0;
}
