#pragma once

// The ASCII kernels of the code-page layer and the UTF-8 conversions (internal to the codecs
// library, its tests and the benchmark; family ascii of codecs/Kernels.h).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zelvora::ascii {

// The length of the run of bytes below 0x80 at the start of text.
std::size_t AsciiRunLength(std::string_view text);
// The length of the run of units below 0x80 at the start of units.
std::size_t AsciiRunLength(std::u16string_view units);

// The length of the run of bytes other than CR and LF at the start of text.
std::size_t LineRunLength(std::string_view text);

// Appends each byte (all below 0x80) as one unit, or each unit (all below 0x80) as one byte.
void AppendWidened(std::u16string& out, std::string_view ascii);
void AppendNarrowed(std::string& out, std::u16string_view ascii);

// The same into room for ascii.size() units or bytes at out.
void Widen(char16_t* out, std::string_view ascii);
void Narrow(char* out, std::u16string_view ascii);

// True when the eight bytes, or the eight units, at p are all below 0x80: a loop that meets
// ASCII now and then hands a run to the kernels only from such a start.
inline bool EightAscii(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return (v & 0x8080808080808080u) == 0;
}
inline bool EightAscii(const char16_t* p) {
  std::uint64_t v[2];
  std::memcpy(v, p, 16);
  return ((v[0] | v[1]) & 0xFF80FF80FF80FF80u) == 0;
}

}  // namespace zelvora::ascii
