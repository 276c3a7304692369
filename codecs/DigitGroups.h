#pragma once

// What Base8 and Base32 share (internal to the codecs library, its tests and the benchmark):
// groups of `groupBytes` bytes written as eight digits, the whole groups through the family's
// kernel (families base8 and base32 of codecs/Kernels.h) and a short final group by the
// routine's exact steps, with progress reported between blocks of whole groups.

#include <cstddef>
#include <string>
#include <string_view>

#include "codecs/CheckKernels.h"
#include "codecs/Progress.h"

namespace zelvora {

struct DigitGroupKernels {
  std::size_t groupBytes;
  // Appends the eight digits of each group of bytes (count a multiple of groupBytes) at data.
  void (*appendGroups)(std::string& out, const unsigned char* data, std::size_t count);
  // Appends the bytes of each group of eight characters of text (its length a multiple of 8),
  // spaces already removed, as the routine's decoder reads a whole group.
  void (*appendGroupBytes)(std::string& out, std::string_view text);
  // The routine's steps one group at a time, with no kernel: the reference every kernel is
  // tested against, and the way through the short final group.
  std::string (*exactEncode)(std::string_view text);
  std::string (*exactDecode)(std::string_view text);
};

extern const DigitGroupKernels kBase32Groups;  // five bytes a group
extern const DigitGroupKernels kBase8Groups;   // three bytes a group

inline std::string EncodeDigitGroups(std::string_view text, const DigitGroupKernels& family) {
  const std::size_t whole = text.size() / family.groupBytes * family.groupBytes;
  std::string result;
  result.reserve((text.size() + family.groupBytes - 1) / family.groupBytes * 8);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  ProgressMeter meter(text.size());
  meter.blocks(whole, family.groupBytes, [&](std::size_t from, std::size_t to) {
    family.appendGroups(result, bytes + from, to - from);
  });
  if (whole < text.size()) result += family.exactEncode(text.substr(whole));
  meter.finish();
  return result;
}

// Spaces are removed first; each group of eight then decodes on its own.
inline std::string DecodeDigitGroups(std::string_view text, const DigitGroupKernels& family) {
  std::string storage;
  const std::string_view digits = checks::WithoutSpaces(text, storage);
  const std::size_t whole = digits.size() / 8 * 8;
  std::string result;
  result.reserve(whole / 8 * family.groupBytes + family.groupBytes - 1);
  ProgressMeter meter(digits.size());
  meter.blocks(whole, 8, [&](std::size_t from, std::size_t to) {
    family.appendGroupBytes(result, digits.substr(from, to - from));
  });
  if (whole < digits.size()) result += family.exactDecode(digits.substr(whole));
  meter.finish();
  return result;
}

}  // namespace zelvora
