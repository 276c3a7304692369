// CRC-32 and MD5 of any bytes: the CRC against a bit-by-bit reckoning, the CRC line's form, and
// the MD5 text's 32 lower-case digits.

#include "ciphers/CRC32.h"
#include "ciphers/MD5.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

std::uint32_t crcBitByBit(std::string_view text) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : text) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const std::uint32_t crc = CRC32OfText(text);
  FUZZ_CHECK(crc == crcBitByBit(text));
  const std::string line = CRC32Line(crc);
  FUZZ_CHECK(line.size() == 24 && line.substr(0, 16) == "CRC32 : 00000000");
  FUZZ_CHECK(line.find_first_not_of("0123456789ABCDEF", 8) == std::string::npos);

  const std::string digest = MD5ToHex(MD5Digest(text));
  FUZZ_CHECK(digest.size() == 32);
  FUZZ_CHECK(digest.find_first_not_of("0123456789abcdef") == std::string::npos);
  FUZZ_CHECK(MD5Digest(text) == MD5Digest(std::string(text)));
  return 0;
}
