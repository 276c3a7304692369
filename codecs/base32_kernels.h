#pragma once

// The kernels behind Base32Encode and Base32Decode (internal to the codecs library, its tests
// and the benchmark; family base32 of codecs/kernels.h): whole groups of five bytes and eight
// digits. The routines take the short final group by their exact steps.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::base32 {

// Appends the eight digits of each group of five bytes (count a multiple of 5) at data.
void AppendGroups(std::string& out, const unsigned char* data, std::size_t count);

// Appends the bytes of each group of eight characters of text (its length a multiple of 8),
// spaces already removed, as Base32Decode reads a whole group.
void AppendGroupBytes(std::string& out, std::string_view text);

// The routines' exact steps, kept as they were before the kernels, for the tests that compare
// the routines with them and for the short final group.
std::string ExactBase32Encode(std::string_view text);
std::string ExactBase32Decode(std::string_view text);

}  // namespace zelvora::base32
