// The XOR and NOT ciphers and their hexadecimal text form.

#include <array>
#include <cstdint>

#include "ciphers/UEncrypt.h"

#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "codecs/hex_kernels.h"

namespace zelvora {
namespace {

// The key stream is a 16-bit state whose high byte is XORed into each text byte; after each byte
// the state becomes ((s + cipher byte) * kMultiplier + kAddend) mod 65536. Without the feedback
// term this is a linear congruential generator modulo 2^16, and these constants give it its full
// period of 65536 (the addend is odd, the multiplier is 1 mod 4), so no key falls into a short
// cycle; the multiplier's bits are spread over both bytes so that every bit of the state reaches
// the high byte, the only one used.
constexpr std::uint16_t kMultiplier = 0x6F25;  // 28453, = 1 mod 4
constexpr std::uint16_t kAddend = 0x3657;      // 13911, odd

enum class Direction { encipher, decipher };

std::string xorCipher(std::string_view input, std::int32_t key, Direction direction) {
  std::uint16_t state = static_cast<std::uint16_t>(static_cast<std::uint32_t>(key) & 0xFFFF);
  std::string output(input.size(), '\0');
  for (std::size_t k = 0; k < input.size(); ++k) {
    const unsigned char in = static_cast<unsigned char>(input[k]);
    const unsigned char out = static_cast<unsigned char>(in ^ (state >> 8));
    output[k] = static_cast<char>(out);
    const unsigned char feedback = direction == Direction::encipher ? out : in;
    state = static_cast<std::uint16_t>((state + feedback) * kMultiplier + kAddend);
  }
  return output;
}

std::string invertBytes(std::string_view input) {
  std::string output(input.size(), '\0');
  for (std::size_t k = 0; k < input.size(); ++k) {
    output[k] = static_cast<char>(0xFF ^ static_cast<unsigned char>(input[k]));
  }
  return output;
}

}  // namespace

std::string BytesToHex(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  hex::AppendHexDigits(text, bytes);
  return text;
}

// The kernel takes the pairs up to the first that is no hexadecimal number; the exact steps
// raise the error for it.
std::string HexToBytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 2);
  const std::size_t pairs = hex::AppendHexBytes(bytes, text);
  if (pairs < text.size() / 2) bytes += hex::ExactHexToBytes(text.substr(2 * pairs));
  return bytes;
}

std::string XorEncryptHex(std::string_view text, std::int32_t key) {
  return BytesToHex(xorCipher(text, key, Direction::encipher));
}

std::string XorEncryptBase64(std::string_view text, std::int32_t key) {
  return Base64Encode(xorCipher(text, key, Direction::encipher));
}

std::string XorDecryptHex(std::string_view text, std::int32_t key) {
  return xorCipher(HexToBytes(text), key, Direction::decipher);
}

std::string XorDecryptBase64(std::string_view text, std::int32_t key) {
  return xorCipher(Base64Decode(text), key, Direction::decipher);
}

std::string NotEncryptHex(std::string_view text) {
  return BytesToHex(invertBytes(text));
}

std::string NotDecryptHex(std::string_view text) {
  return invertBytes(HexToBytes(text));
}

}  // namespace zelvora
