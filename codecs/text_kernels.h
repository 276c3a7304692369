#pragma once

// Byte-to-digit and ASCII kernels shared by the hexadecimal text, Base16 and the code-page layer
// (internal to the codecs and ciphers libraries, their tests and the benchmark).

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::text {

enum class Kernel {
  portable,  // tables and plain loops; any CPU
  sse2,      // 16 bytes per step (x86-64 SSE2, which every x86-64 CPU has)
  ssse3,     // sse2, and byte shuffles where a kernel has them (x86-64 CPUs reporting SSSE3)
};

bool Supported(Kernel kernel);

// Makes the kernel (which must be supported) the active one; tests force the portable path
// with it. Returns the kernel that was active.
Kernel UseKernel(Kernel kernel);
Kernel ActiveKernel();

// Appends two digits per byte, the high four bits first: "0"-"9", "A"-"F" (hexadecimal text), or
// "A"-"P" (Base16).
void AppendHexDigits(std::string& out, std::string_view bytes);
void AppendBase16Digits(std::string& out, std::string_view bytes);

// The length of the run of bytes below 0x80 at the start of text.
std::size_t AsciiRunLength(std::string_view text);
// The length of the run of units below 0x80 at the start of units.
std::size_t AsciiRunLength(std::u16string_view units);

// Appends each byte (all below 0x80) as one unit, or each unit (all below 0x80) as one byte.
void AppendWidened(std::u16string& out, std::string_view ascii);
void AppendNarrowed(std::string& out, std::u16string_view ascii);

}  // namespace zelvora::text
