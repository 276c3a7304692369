// The XOR and NOT ciphers and their hexadecimal text form.

#include <array>
#include <cstdint>

#include "ciphers/UEncrypt.h"
#include "ciphers/xor_kernels.h"

#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "codecs/hex_kernels.h"

namespace zelvora {
namespace {

// The enciphering feeds back each byte it writes, so it goes one byte after another.
std::string encipher(std::string_view input, std::int32_t key) {
  auto state = static_cast<std::uint16_t>(static_cast<std::uint32_t>(key) & 0xFFFF);
  std::string output(input.size(), '\0');
  for (std::size_t k = 0; k < input.size(); ++k) {
    const auto out =
        static_cast<unsigned char>(static_cast<unsigned char>(input[k]) ^ (state >> 8));
    output[k] = static_cast<char>(out);
    state = xor_cipher::NextState(state, out);
  }
  return output;
}

// Deciphers the bytes in place.
std::string decipher(std::string bytes, std::int32_t key) {
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  xor_cipher::Decipher(static_cast<std::uint16_t>(static_cast<std::uint32_t>(key) & 0xFFFF), data,
                       data, bytes.size());
  return bytes;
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
  return BytesToHex(encipher(text, key));
}

std::string XorEncryptBase64(std::string_view text, std::int32_t key) {
  return Base64Encode(encipher(text, key));
}

std::string XorDecryptHex(std::string_view text, std::int32_t key) {
  return decipher(HexToBytes(text), key);
}

std::string XorDecryptBase64(std::string_view text, std::int32_t key) {
  return decipher(Base64Decode(text), key);
}

std::string NotEncryptHex(std::string_view text) {
  return BytesToHex(invertBytes(text));
}

std::string NotDecryptHex(std::string_view text) {
  std::string bytes = HexToBytes(text);
  for (char& c : bytes) c = static_cast<char>(0xFF ^ static_cast<unsigned char>(c));
  return bytes;
}

}  // namespace zelvora
