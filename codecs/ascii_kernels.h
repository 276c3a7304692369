#pragma once

// The ASCII kernels of the code-page layer and the UTF-8 conversions (internal to the codecs
// library, its tests and the benchmark; family ascii of codecs/kernels.h).

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::ascii {

// The length of the run of bytes below 0x80 at the start of text.
std::size_t AsciiRunLength(std::string_view text);
// The length of the run of units below 0x80 at the start of units.
std::size_t AsciiRunLength(std::u16string_view units);

// Appends each byte (all below 0x80) as one unit, or each unit (all below 0x80) as one byte.
void AppendWidened(std::u16string& out, std::string_view ascii);
void AppendNarrowed(std::string& out, std::u16string_view ascii);

}  // namespace zelvora::ascii
