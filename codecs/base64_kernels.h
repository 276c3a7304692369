#pragma once

// The kernels behind the standard-alphabet Base64 routines (internal to the codecs library, its
// tests and the benchmark): whole groups only, where three bytes and four digits correspond
// one to one. The routines handle everything else (pads, short final groups, and every
// character a group of four digits cannot hold) by their exact steps.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::base64 {

enum class Kernel {
  portable,  // a table of all 4096 digit pairs, twelve bits at a time
  avx2,      // 24 bytes and 32 digits per step (x86 AVX2)
};

bool Supported(Kernel kernel);

// Makes the kernel (which must be supported) the active one; tests force the portable path
// with it. Returns the kernel that was active.
Kernel UseKernel(Kernel kernel);
Kernel ActiveKernel();

// Appends the digits of the count bytes (a multiple of 3) at data.
void AppendGroups(std::string& out, const unsigned char* data, std::size_t count);

// Appends the bytes of the longest run of whole groups at the start of text in which every
// character is one of the 64 digits (no "=", no space, no line break, nothing else); returns
// the number of characters decoded, a multiple of 4.
std::size_t AppendDigitGroups(std::string& out, std::string_view text);

// The routines' exact steps, kept as they were before the kernels, for the tests that compare
// the routines with them.
std::string ExactBase64Encode(std::string_view text);
std::string ExactBase64Decode(std::string_view text);
std::string ExactMimeDecode(std::string_view text);
std::string ExactRawBase64Encode(const unsigned char* data, std::size_t count);
std::string ExactRawBase64Decode(std::string_view text, std::size_t count);

}  // namespace zelvora::base64
