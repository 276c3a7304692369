// Digit tables and the input checks of the decoders and radix conversions.

#include <algorithm>

#include "codecs/CheckKernels.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Progress.h"

namespace zelvora {
namespace {

// kBaseXSets[b]: the space, "=" and the first b characters of BaseXAlphabet (b up to 65, where
// the alphabet ends).
constexpr std::array<checks::ByteSet, 66> kBaseXSets = [] {
  std::array<checks::ByteSet, 66> sets{};
  for (std::size_t base = 0; base < sets.size(); ++base) {
    sets[base].add(' ');
    sets[base].add('=');
    for (std::size_t i = 0; i < base; ++i) {
      sets[base].add(static_cast<unsigned char>(BaseXAlphabet[i]));
    }
  }
  return sets;
}();

// kRadixSets[r]: the space and the first r characters of RadixDigits (r up to 16).
constexpr std::array<checks::ByteSet, 17> kRadixSets = [] {
  std::array<checks::ByteSet, 17> sets{};
  for (std::size_t radix = 0; radix < sets.size(); ++radix) {
    sets[radix].add(' ');
    for (std::size_t i = 0; i < radix; ++i) {
      sets[radix].add(static_cast<unsigned char>(RadixDigits[i]));
    }
  }
  return sets;
}();

// The checks take their text a block at a time, reporting their progress, and stop at the
// first block with a byte they refuse.
bool allInBlocks(const checks::ByteSet& set, std::string_view text) {
  bool all = true;
  ProgressMeter meter(text.size());
  meter.blocks(text.size(), 1, [&](std::size_t from, std::size_t to) {
    all = all && checks::AllIn(set, text.substr(from, to - from));
  });
  meter.finish();
  return all;
}

}  // namespace

std::string RemoveSpaces(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  ProgressMeter meter(text.size());
  meter.blocks(text.size(), 1, [&](std::size_t from, std::size_t to) {
    checks::AppendWithoutSpaces(result, text.substr(from, to - from));
  });
  meter.finish();
  return result;
}

int AlphabetIndex(unsigned char byte) {
  const unsigned char value = BaseXValue(byte);
  return value == 255 ? -1 : value;
}

bool IsBaseXText(std::string_view text, int base) {
  const int last = static_cast<int>(kBaseXSets.size()) - 1;
  return allInBlocks(kBaseXSets[static_cast<std::size_t>(std::clamp(base, 0, last))], text);
}

bool IsRadixText(std::string_view text, int radix) {
  const int last = static_cast<int>(kRadixSets.size()) - 1;
  return allInBlocks(kRadixSets[static_cast<std::size_t>(std::clamp(radix, 0, last))], text);
}

}  // namespace zelvora
