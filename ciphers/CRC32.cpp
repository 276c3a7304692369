// CRC-32 through the fastest kernel this CPU runs (ciphers/CRC32Kernels.cpp).

#include "ciphers/CRC32.h"

#include "ciphers/CRC32Kernels.h"
#include "codecs/Progress.h"

namespace zelvora {
namespace {

// Pre-conditioning: the register starts with all ones, so leading zero bytes change the sum.
constexpr std::uint32_t kInitialRegister = 0xFFFFFFFF;
// Post-conditioning: the register is complemented at the end.
constexpr std::uint32_t kFinalComplement = 0xFFFFFFFF;

}  // namespace

std::uint32_t CRC32OfText(std::string_view text) {
  return CRC32Continue(0, text);
}

// A checksum is its register complemented; the checksum 0 of no bytes is the initial register.
static_assert((0 ^ kFinalComplement) == kInitialRegister);
std::uint32_t CRC32Continue(std::uint32_t checksum, std::string_view more) {
  const auto* data = reinterpret_cast<const unsigned char*>(more.data());
  std::uint32_t crc = checksum ^ kFinalComplement;
  ProgressMeter meter(more.size());
  meter.blocks(more.size(), 1, [&](std::size_t from, std::size_t to) {
    crc = crc32::Update(crc, data + from, to - from);
  });
  meter.finish();
  return crc ^ kFinalComplement;
}

std::string CRC32Line(std::uint32_t checksum) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string line = "CRC32 : ";
  const std::uint64_t value = checksum;
  for (int shift = 60; shift >= 0; shift -= 4) line.push_back(digits[(value >> shift) & 0x0F]);
  return line;
}

}  // namespace zelvora
