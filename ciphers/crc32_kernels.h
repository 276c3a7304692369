#pragma once

// The kernels behind CRC32OfText (internal to the ciphers library, its tests and the benchmark).
// Each advances the CRC register over bytes: the register is the running remainder, bits
// reflected, before the final complement, so CRC32OfText(text) is
// Update(0xFFFFFFFF, text) ^ 0xFFFFFFFF, and a text may be fed in pieces.

#include <cstddef>
#include <cstdint>

namespace zelvora::crc32 {

enum class Kernel {
  portable,  // slicing by 16 bytes over sixteen tables; any CPU
  pclmul,    // carry-less multiplication folding, 128-bit (x86 PCLMULQDQ, SSE4.1)
  vpclmul,   // the same folding on 256-bit registers (x86 VPCLMULQDQ, AVX2)
};

// True when this CPU (and this build) can run the kernel.
bool Supported(Kernel kernel);

// The register after the bytes, by the given kernel, which must be supported.
std::uint32_t UpdateWith(Kernel kernel, std::uint32_t crc, const unsigned char* data,
                         std::size_t count);

// The register after the bytes, by the active kernel: the fastest supported one unless
// UseKernel chose another.
std::uint32_t Update(std::uint32_t crc, const unsigned char* data, std::size_t count);

// Makes the kernel (which must be supported) the active one; tests force the portable path
// with it. Returns the kernel that was active.
Kernel UseKernel(Kernel kernel);
Kernel ActiveKernel();

}  // namespace zelvora::crc32
