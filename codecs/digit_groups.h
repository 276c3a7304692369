#pragma once

// The shape Base8 and Base32 share (internal to the codecs library): groups of kGroupBytes bytes
// written as eight digits, the whole groups through the family's kernel and a short final group
// by the routine's exact steps, with progress reported between blocks of whole groups.

#include <cstddef>
#include <string>
#include <string_view>

#include "codecs/Progress.h"
#include "codecs/check_kernels.h"

namespace zelvora {

template <std::size_t kGroupBytes, auto appendGroups, auto exactEncode>
std::string EncodeDigitGroups(std::string_view text) {
  const std::size_t whole = text.size() / kGroupBytes * kGroupBytes;
  std::string result;
  result.reserve((text.size() + kGroupBytes - 1) / kGroupBytes * 8);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  ProgressMeter meter(text.size());
  meter.blocks(whole, kGroupBytes, [&](std::size_t from, std::size_t to) {
    appendGroups(result, bytes + from, to - from);
  });
  if (whole < text.size()) result += exactEncode(text.substr(whole));
  meter.finish();
  return result;
}

// Spaces are removed first; each group of eight then decodes on its own.
template <std::size_t kGroupBytes, auto appendGroupBytes, auto exactDecode>
std::string DecodeDigitGroups(std::string_view text) {
  std::string storage;
  const std::string_view digits = checks::WithoutSpaces(text, storage);
  const std::size_t whole = digits.size() / 8 * 8;
  std::string result;
  result.reserve(whole / 8 * kGroupBytes + kGroupBytes - 1);
  ProgressMeter meter(digits.size());
  meter.blocks(whole, 8, [&](std::size_t from, std::size_t to) {
    appendGroupBytes(result, digits.substr(from, to - from));
  });
  if (whole < digits.size()) result += exactDecode(digits.substr(whole));
  meter.finish();
  return result;
}

}  // namespace zelvora
