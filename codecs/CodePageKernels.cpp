// The code-page kernels: one step at a time on any CPU (here), 64 bytes or 32 units at a time
// with AVX-512 (CodePageAvx512.cpp).

#include "codecs/CodePageKernels.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/AsciiKernels.h"
#include "codecs/CodePageSteps.h"
#include "codecs/Kernels.h"

namespace zelvora::codepage {

namespace portable {

namespace {

const unsigned char* bytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The writers of a step: its unit, or its unit's UTF-8 (a four-byte store, of which the count
// stays).
struct Utf16Writer {
  char16_t* to;
  void ascii(const unsigned char* p, std::size_t n) {
    ascii::Widen(to, {reinterpret_cast<const char*>(p), n});
    to += n;
  }
  // The step's unit, kept when `walked` (0 or 1) is 1.
  void step(std::size_t, std::uint32_t entry, std::uint32_t walked) {
    *to = static_cast<char16_t>(entry);
    to += walked;
  }
};

struct Utf8Writer {
  char* to;
  void ascii(const unsigned char* p, std::size_t n) {
    std::memcpy(to, p, n);
    to += n;
  }
  void step(std::size_t index, std::uint32_t, std::uint32_t walked) {
    const std::uint32_t entry = kStepsUtf8[index];
    std::memcpy(to, &entry, 4);
    to += (entry >> 24 & 3) & (0u - walked);
  }
};

// StepIndex by masks: a random byte's kind is no branch.
std::size_t stepIndexOf(unsigned byte, unsigned next) {
  const std::size_t high = 0 - static_cast<std::size_t>(byte >> 7);
  return (((byte << 8 | next) ^ 0x8000) & high) | ((kAsciiSteps + byte) & ~high);
}
static_assert(kAsciiSteps == 0x8000 && kPairSteps == 0x8000);

// Between runs of ASCII, every position's step is worked out as if a step began there, and the
// walk from step to step is one bit carried along (a position begins a step unless the step
// before it took a pair): which way a byte goes, not predictable in Korean or broken text, is no
// branch. A stretch of 64 positions at most ends early where eight ASCII bytes begin a step.
template <typename Writer>
Converted readSteps(std::string_view text, std::size_t from, std::size_t limit, Writer& out) {
  const unsigned char* p = bytesOf(text);
  const std::size_t n = text.size();
  std::uint32_t seen = 0;
  std::size_t i = from;
  while (i < limit) {
    if (i + 8 <= n && ascii::EightAscii(p + i)) {
      const std::size_t run = ascii::AsciiRunLength(text.substr(i, limit - i));
      out.ascii(p + i, run);
      i += run;
      continue;
    }
    if (i + 1 == n) {  // the last byte, with none after it
      const std::uint32_t entry = kSteps[LastStepIndex(p[i])];
      out.step(LastStepIndex(p[i]), entry, 1);
      seen |= entry;
      ++i;
      break;
    }
    const std::size_t end = std::min({limit, i + 64, n - 1});
    std::uint32_t walked = 1;
    std::size_t j = i;
    while (j < end) {
      const std::size_t index = stepIndexOf(p[j], p[j + 1]);
      const std::uint32_t entry = kSteps[index];
      out.step(index, entry, walked);
      seen |= entry & (0u - walked);
      walked = (walked & entry >> 16 & 1) ^ 1;
      ++j;
      if (j + 8 <= n && ascii::EightAscii(p + j) && walked != 0) break;
    }
    i = j + (walked ^ 1);
  }
  return {i, 0, (seen & kStray) != 0};
}

bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The bytes of an entry of kUnitBytes, at out; returns how many.
std::size_t putBytes(char* out, std::uint16_t bytes) {
  out[0] = static_cast<char>(bytes);
  out[1] = static_cast<char>(bytes >> 8);
  return bytes > 0xFF ? 2 : 1;
}

// The length of the UTF-8 sequence that begins at p (of which `left` bytes are in the text) and
// what it is looked up as, or length 0 when it is no character. A lead's second byte has a
// narrower range after E0 and F0 (no overlong form), ED (no surrogate) and F4 (nothing above
// U+10FFFF).
struct Sequence {
  std::size_t length;
  std::uint16_t lookup;
};

Sequence readSequence(const unsigned char* p, std::size_t left) {
  const unsigned lead = p[0];
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : low;
    high = lead == 0xED ? 0x9F : high;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : low;
    high = lead == 0xF4 ? 0x8F : high;
  } else {
    return {0, 0};
  }
  if (left < length || p[1] < low || p[1] > high) return {0, 0};
  for (std::size_t k = 2; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) return {0, 0};
  }
  if (length == 2) return {2, static_cast<std::uint16_t>((lead & 0x1F) << 6 | (p[1] & 0x3F))};
  if (length == 3) {
    return {3,
            static_cast<std::uint16_t>((lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F))};
  }
  return {4, kBeyondBasicPlane};
}

}  // namespace

Converted StepsToUtf16(std::string_view text, std::size_t from, std::size_t limit, char16_t* out) {
  Utf16Writer writer{out};
  Converted done = readSteps(text, from, limit, writer);
  done.written = static_cast<std::size_t>(writer.to - out);
  return done;
}

Converted StepsToUtf8(std::string_view text, std::size_t from, std::size_t limit, char* out) {
  Utf8Writer writer{out};
  Converted done = readSteps(text, from, limit, writer);
  done.written = static_cast<std::size_t>(writer.to - out);
  return done;
}

Converted UnitsToCodePage(std::u16string_view units, std::size_t from, std::size_t limit,
                          char* out) {
  const char16_t* p = units.data();
  const std::size_t n = units.size();
  std::size_t k = 0;
  std::size_t i = from;
  while (i < limit) {
    if (i + 8 <= n && ascii::EightAscii(p + i)) {
      const std::size_t run = ascii::AsciiRunLength(units.substr(i, limit - i));
      ascii::Narrow(out + k, units.substr(i, run));
      k += run;
      i += run;
      continue;
    }
    const char16_t unit = p[i];
    k += putBytes(out + k, kUnitBytes[unit]);
    i += isHighSurrogate(unit) && i + 1 < n && isLowSurrogate(p[i + 1]) ? 2 : 1;
  }
  return {i, k, false};
}

Converted Utf8TextToCodePage(std::string_view bytes, std::size_t from, std::size_t limit,
                             char* out) {
  const unsigned char* p = bytesOf(bytes);
  const std::size_t n = bytes.size();
  std::size_t k = 0;
  std::size_t i = from;
  while (i < limit) {
    if (i + 8 <= n && ascii::EightAscii(p + i)) {
      const std::size_t run = ascii::AsciiRunLength(bytes.substr(i, limit - i));
      std::memcpy(out + k, p + i, run);
      k += run;
      i += run;
      continue;
    }
    if (p[i] < 0x80) {
      out[k++] = static_cast<char>(p[i++]);
      continue;
    }
    const Sequence sequence = readSequence(p + i, n - i);
    k += putBytes(out + k, kUnitBytes[sequence.length != 0 ? sequence.lookup : kReplacement]);
    i += sequence.length != 0 ? sequence.length : 1;
  }
  return {i, k, false};
}

}  // namespace portable

namespace {

struct Implementation {
  kernels::Kernel kernel;
  Converted (*stepsToUtf16)(std::string_view, std::size_t, std::size_t, char16_t*);
  Converted (*stepsToUtf8)(std::string_view, std::size_t, std::size_t, char*);
  Converted (*unitsToCodePage)(std::u16string_view, std::size_t, std::size_t, char*);
  Converted (*utf8TextToCodePage)(std::string_view, std::size_t, std::size_t, char*);
};

constexpr std::array kImplementations = {
    Implementation{kernels::Kernel::portable, portable::StepsToUtf16, portable::StepsToUtf8,
                   portable::UnitsToCodePage, portable::Utf8TextToCodePage},
#ifdef ZELVORA_X86_KERNELS
    Implementation{kernels::Kernel::avx512, avx512::StepsToUtf16, avx512::StepsToUtf8,
                   avx512::UnitsToCodePage, avx512::Utf8TextToCodePage},
#endif
};

const Implementation& active() {
  return kernels::ActiveOf<kernels::Family::codePage, kImplementations>();
}

}  // namespace

bool TablesHold() {
  return kTablesHold;
}

Converted StepsToUtf16(std::string_view text, std::size_t from, std::size_t limit, char16_t* out) {
  return active().stepsToUtf16(text, from, limit, out);
}

Converted StepsToUtf8(std::string_view text, std::size_t from, std::size_t limit, char* out) {
  return active().stepsToUtf8(text, from, limit, out);
}

Converted UnitsToCodePage(std::u16string_view units, std::size_t from, std::size_t limit,
                          char* out) {
  return active().unitsToCodePage(units, from, limit, out);
}

Converted Utf8TextToCodePage(std::string_view bytes, std::size_t from, std::size_t limit,
                             char* out) {
  return active().utf8TextToCodePage(bytes, from, limit, out);
}

}  // namespace zelvora::codepage
