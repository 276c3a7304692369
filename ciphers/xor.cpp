// The XOR and NOT ciphers and their hexadecimal text form.

#include <array>
#include <cstdint>

#include "ciphers/UEncrypt.h"

#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "codecs/text_kernels.h"

namespace zelvora {
namespace {

// Value 0-15 of each hex digit, either case; 255 for every other byte.
constexpr std::array<unsigned char, 256> kHexValue = [] {
  std::array<unsigned char, 256> table{};
  table.fill(255);
  for (int c = 0; c < 256; ++c) {
    if (HexDigitValue(static_cast<unsigned char>(c)) >= 0) {
      table[c] = static_cast<unsigned char>(HexDigitValue(static_cast<unsigned char>(c)));
    }
  }
  return table;
}();

// The key stream is a 16-bit state whose high byte is XORed into each text byte; after each byte
// the state becomes ((s + cipher byte) * kMultiplier + kAddend) mod 65536. Without the feedback
// term this is a linear congruential generator modulo 2^16, and these constants give it its full
// period of 65536 (the addend is odd, the multiplier is 1 mod 4), so no key falls into a short
// cycle; the multiplier's bits are spread over both bytes so that every bit of the state reaches
// the high byte, the only one used.
constexpr std::uint16_t kMultiplier = 0x6F25;  // 28453, = 1 mod 4
constexpr std::uint16_t kAddend = 0x3657;      // 13911, odd

enum class Direction { encipher, decipher };

// The state is worked on in a local, which the stores into the output cannot alias.
std::string xorCipher(std::string_view input, std::uint16_t& carried, Direction direction) {
  std::uint16_t state = carried;
  std::string output(input.size(), '\0');
  for (std::size_t k = 0; k < input.size(); ++k) {
    const unsigned char in = static_cast<unsigned char>(input[k]);
    const unsigned char out = static_cast<unsigned char>(in ^ (state >> 8));
    output[k] = static_cast<char>(out);
    const unsigned char feedback = direction == Direction::encipher ? out : in;
    state = static_cast<std::uint16_t>((state + feedback) * kMultiplier + kAddend);
  }
  carried = state;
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
  text::AppendHexDigits(text, bytes);
  return text;
}

std::string HexToBytes(std::string_view text) {
  std::string bytes(text.size() / 2, '\0');
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const unsigned char high = kHexValue[static_cast<unsigned char>(text[2 * k])];
    const unsigned char low = kHexValue[static_cast<unsigned char>(text[2 * k + 1])];
    if (high == 255 || low == 255) {
      throw Error("'$" + std::string(text.substr(2 * k, 2)) + "' is not a valid integer value");
    }
    bytes[k] = static_cast<char>(high << 4 | low);
  }
  return bytes;
}

std::uint16_t XorKeyState(std::int32_t key) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(key) & 0xFFFF);
}

std::string XorEncipher(std::string_view text, std::uint16_t& state) {
  return xorCipher(text, state, Direction::encipher);
}

std::string XorDecipher(std::string_view text, std::uint16_t& state) {
  return xorCipher(text, state, Direction::decipher);
}

std::string XorEncryptHex(std::string_view text, std::int32_t key) {
  std::uint16_t state = XorKeyState(key);
  return BytesToHex(XorEncipher(text, state));
}

std::string XorEncryptBase64(std::string_view text, std::int32_t key) {
  std::uint16_t state = XorKeyState(key);
  return Base64Encode(XorEncipher(text, state));
}

std::string XorDecryptHex(std::string_view text, std::int32_t key) {
  std::uint16_t state = XorKeyState(key);
  return XorDecipher(HexToBytes(text), state);
}

std::string XorDecryptBase64(std::string_view text, std::int32_t key) {
  std::uint16_t state = XorKeyState(key);
  return XorDecipher(Base64Decode(text), state);
}

std::string NotEncryptHex(std::string_view text) {
  return BytesToHex(invertBytes(text));
}

std::string NotDecryptHex(std::string_view text) {
  return invertBytes(HexToBytes(text));
}

}  // namespace zelvora
