// Base16 (two digits "A"-"P" per byte) and Base8 (eight digits "A"-"H" per three bytes).

#include "codecs/CheckKernels.h"
#include "codecs/ConvBaseX.h"
#include "codecs/DigitGroups.h"
#include "codecs/HexKernels.h"
#include "codecs/Progress.h"

namespace zelvora {

std::string Base16Encode(std::string_view text) {
  std::string result;
  result.reserve(2 * text.size());
  ProgressMeter meter(text.size());
  meter.blocks(text.size(), 1, [&](std::size_t from, std::size_t to) {
    hex::AppendBase16Digits(result, text.substr(from, to - from));
  });
  meter.finish();
  return result;
}

std::string Base16Decode(std::string_view text) {
  std::string storage;
  const std::string_view digits = checks::WithoutSpaces(text, storage);
  std::string result;
  result.reserve(digits.size() / 2);
  ProgressMeter meter(digits.size());
  meter.blocks(digits.size(), 2, [&](std::size_t from, std::size_t to) {
    hex::AppendBase16Bytes(result, digits.substr(from, to - from));
  });
  meter.finish();
  return result;
}

// Whole groups through the kernel; the final one or two bytes with their pads by the exact steps.
std::string Base8Encode(std::string_view text) {
  return EncodeDigitGroups(text, kBase8Groups);
}

// Each group of eight decodes on its own: the whole groups through the kernel, a short final
// group by the exact steps.
std::string Base8Decode(std::string_view text) {
  return DecodeDigitGroups(text, kBase8Groups);
}

}  // namespace zelvora
