#pragma once

// The tables of the code-page kernels (internal to CodePageKernels.cpp and CodePageAvx512.cpp),
// made at compile time from those iconv's answers gave at build time (CodePageTables.h).
//
// A step of the reading of the code page begins at a byte and is one unit: an ASCII byte alone;
// a byte of 0x80 and above with the byte after it when the two are a character; else the byte
// alone as its private-use unit U+F700 + byte, the next byte beginning the next step. Each step
// has an index into the step tables: StepIndex(byte, next) for a byte with one after it,
// LastStepIndex(byte) for the last byte of a text.

#include <array>
#include <cstddef>
#include <cstdint>

#include "CodePageTables.h"
#include "codecs/CodePageKernels.h"

namespace zelvora::codepage {

inline constexpr bool kTablesHold = tables::kUnusable.empty();

inline constexpr std::uint16_t kStrayBase = 0xF700;

// Pairs from a byte of 0x80 and above, then ASCII bytes, then the last byte of a text.
inline constexpr std::size_t kPairSteps = 0x8000;
inline constexpr std::size_t kAsciiSteps = kPairSteps;
inline constexpr std::size_t kLastSteps = kPairSteps + 0x80;
inline constexpr std::size_t kStepCount = kPairSteps + 0x100;

constexpr std::size_t StepIndex(unsigned byte, unsigned next) {
  return byte >= 0x80 ? (byte - 0x80) << 8 | next : kAsciiSteps + byte;
}
constexpr std::size_t LastStepIndex(unsigned byte) {
  return byte >= 0x80 ? kLastSteps + (byte - 0x80) : kAsciiSteps + byte;
}

// A step's entry: its unit in bits 0-15; bit 16 set when it takes two bytes; bit 31 set when its
// byte is no character.
inline constexpr std::uint32_t kTakesPair = 1u << 16;
inline constexpr std::uint32_t kStray = 1u << 31;

constexpr bool IsStrayUnit(std::uint32_t unit) {
  return unit >= kStrayBase + 0x80u && unit <= kStrayBase + 0xFFu;
}

inline constexpr std::array<std::uint32_t, kStepCount> kSteps = [] {
  std::array<std::uint32_t, kStepCount> steps{};
  if constexpr (kTablesHold) {
    for (std::size_t k = 0; k < kPairSteps; ++k) {
      const std::uint32_t unit = tables::kPairUnits[k];
      steps[k] = unit | (IsStrayUnit(unit) ? kStray : kTakesPair);
    }
    for (std::uint32_t b = 0; b < 0x80; ++b) {
      steps[kAsciiSteps + b] = b;
      steps[kLastSteps + b] = (kStrayBase + 0x80 + b) | kStray;
    }
  }
  return steps;
}();

// A step's unit in UTF-8, the form CodePageToUtf8 writes: its bytes, first in the low byte, and
// their count in bits 24-25; bit 31 as in kSteps. Four bytes are stored, and the next step
// overwrites what is past the count.
inline constexpr std::array<std::uint32_t, kStepCount> kStepsUtf8 = [] {
  std::array<std::uint32_t, kStepCount> steps{};
  for (std::size_t k = 0; k < kStepCount; ++k) {
    const std::uint32_t unit = kSteps[k] & 0xFFFF;
    std::uint32_t bytes = unit;
    std::uint32_t count = 1;
    if (unit >= 0x800) {
      bytes = (0xE0 | unit >> 12) | (0x80 | (unit >> 6 & 0x3F)) << 8 | (0x80 | (unit & 0x3F)) << 16;
      count = 3;
    } else if (unit >= 0x80) {
      bytes = (0xC0 | unit >> 6) | (0x80 | (unit & 0x3F)) << 8;
      count = 2;
    }
    steps[k] = bytes | count << 24 | (kSteps[k] & kStray);
  }
  return steps;
}();

// [unit]: the bytes the unit is written as, the first in the low byte, one byte when the high
// byte is 0: its character, the byte a unit of U+F780-U+F7FF stands for, or "?". A surrogate is
// "?", the one "?" of a character beyond the basic plane when it is the high half of a pair.
inline constexpr const std::uint16_t* kUnitBytes = tables::kUnitBytes;

// What the UTF-8 reading looks up for a character beyond the basic plane (as a surrogate pair
// would be written), and for a byte that begins no character (the replacement character U+FFFD,
// which iconv's reading of a file puts there).
inline constexpr std::uint16_t kBeyondBasicPlane = 0xD800;
inline constexpr std::uint16_t kReplacement = 0xFFFD;

// Each kernel's entries, as CodePageKernels.h says.
#define ZELVORA_CODEPAGE_KERNEL_ENTRIES                                                         \
  Converted StepsToUtf16(std::string_view text, std::size_t from, std::size_t limit,            \
                         char16_t* out);                                                        \
  Converted StepsToUtf8(std::string_view text, std::size_t from, std::size_t limit, char* out); \
  Converted UnitsToCodePage(std::u16string_view units, std::size_t from, std::size_t limit,     \
                            char* out);                                                         \
  Converted Utf8TextToCodePage(std::string_view bytes, std::size_t from, std::size_t limit,     \
                               char* out);
namespace portable {
ZELVORA_CODEPAGE_KERNEL_ENTRIES
}
namespace avx512 {
ZELVORA_CODEPAGE_KERNEL_ENTRIES
}
#undef ZELVORA_CODEPAGE_KERNEL_ENTRIES

}  // namespace zelvora::codepage
