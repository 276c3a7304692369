#pragma once

// The CRC-32 of zip, gzip and Ethernet, and the line the CRC32 command writes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora {

// The polynomial x^32 + x^26 + ... + x + 1 (0x04C11DB7) with its bits reflected, since the
// checksum is computed least significant bit first.
inline constexpr std::uint32_t kCRC32Polynomial = 0xEDB88320;

// Entry n: the CRC remainder of the single byte n, shifted out bit by bit.
inline constexpr std::array<std::uint32_t, 256> kCRC32Table = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t remainder = n;
    for (int bit = 0; bit < 8; ++bit) {
      remainder = (remainder & 1) ? (remainder >> 1) ^ kCRC32Polynomial : remainder >> 1;
    }
    table[n] = remainder;
  }
  return table;
}();

// The CRC-32 of every byte of the text (line breaks included); an empty text gives 0.
std::uint32_t CRC32OfText(std::string_view text);

// The CRC-32 of a longer text from the checksum of its first part: CRC32Continue(CRC32OfText(a),
// b) is CRC32OfText(a + b), so a text may be checked in pieces, starting from 0.
std::uint32_t CRC32Continue(std::uint32_t checksum, std::string_view more);

// CRC32Continue on several cores for a long text (the pool of codecs/Parallel.h): its parts'
// checksums, each from 0 but the first, joined by CRC32Combine. Each part's pages are first read,
// and so faulted in, by the thread that sums them. A Cancelled from the calling thread's
// listener ends it once the parts under way have ended.
std::uint32_t CRC32ContinueAcrossCores(std::uint32_t checksum, std::string_view more);

// The checksum of a + b from the checksums of a and of b and the length of b: the register of a
// shifted over b's length (a product by x^(8 length) mod P) and added to b's checksum.
std::uint32_t CRC32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

// "CRC32 : " and the checksum as 16 upper-case hex digits: the value is written as a 64-bit
// number, so the first eight digits are always "0". No line break follows.
std::string CRC32Line(std::uint32_t checksum);

}  // namespace zelvora
