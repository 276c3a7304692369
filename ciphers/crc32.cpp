// CRC-32, one table lookup per byte.

#include "ciphers/CRC32.h"

namespace zelvora {
namespace {

// Pre-conditioning: the register starts with all ones, so leading zero bytes change the sum.
constexpr std::uint32_t kInitialRegister = 0xFFFFFFFF;
// Post-conditioning: the register is complemented at the end.
constexpr std::uint32_t kFinalComplement = 0xFFFFFFFF;

std::uint32_t updateCRC32(std::uint32_t crc, const unsigned char* data, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    crc = kCRC32Table[(crc ^ data[k]) & 0xFF] ^ (crc >> 8);
  }
  return crc;
}

}  // namespace

std::uint32_t CRC32OfText(std::string_view text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  return updateCRC32(kInitialRegister, data, text.size()) ^ kFinalComplement;
}

std::string CRC32Line(std::uint32_t checksum) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string line = "CRC32 : ";
  const std::uint64_t value = checksum;
  for (int shift = 60; shift >= 0; shift -= 4) line.push_back(digits[(value >> shift) & 0x0F]);
  return line;
}

}  // namespace zelvora
