#pragma once

// The kernels behind CRC32OfText (internal to the ciphers library, its tests and the benchmark;
// family crc32 of codecs/Kernels.h). Each advances the CRC register over bytes: the register is
// the running remainder, bits reflected, before the final complement, so CRC32OfText(text) is
// Update(0xFFFFFFFF, text) ^ 0xFFFFFFFF, and a text may be fed in pieces.

#include <cstddef>
#include <cstdint>

namespace zelvora::crc32 {

// The register after the bytes, by the family's active kernel.
std::uint32_t Update(std::uint32_t crc, const unsigned char* data, std::size_t count);

}  // namespace zelvora::crc32
