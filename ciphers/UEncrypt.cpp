// The XOR and NOT ciphers.

#include <array>
#include <cstdint>

#include "ciphers/UEncrypt.h"
#include "ciphers/XorKernels.h"

#include "codecs/ConvBaseX.h"
#include "codecs/Progress.h"

namespace zelvora {
namespace {

// The enciphering feeds back each byte it writes, so it goes one byte after another: the next
// state waits on the byte. The state is kept in 32 bits, of which only the low 16 are right
// (what the multiplication and additions carry above them never comes down), and its product
// with the multiplier is formed apart from the byte's, so that the wait is one multiplication
// and one addition after the byte (the empty asm keeps the compiler from joining the products
// back into one).
std::string encipher(std::string_view input, std::uint16_t& carried) {
  std::uint32_t state = carried;
  std::string output(input.size(), '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(input.data());
  auto* cipher = reinterpret_cast<unsigned char*>(output.data());
  ProgressMeter meter(input.size());
  meter.blocks(input.size(), 1, [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      const std::uint32_t out = in[k] ^ ((state >> 8) & 0xFF);
      cipher[k] = static_cast<unsigned char>(out);
      std::uint32_t scaled = state * xor_cipher::kMultiplier + xor_cipher::kAddend;
      asm("" : "+r"(scaled));
      state = scaled + out * xor_cipher::kMultiplier;
    }
  });
  meter.finish();
  carried = static_cast<std::uint16_t>(state);
  return output;
}

// Deciphers the bytes in place.
std::string decipher(std::string bytes, std::uint16_t& carried) {
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  std::uint16_t state = carried;
  ProgressMeter meter(bytes.size());
  meter.blocks(bytes.size(), 1, [&](std::size_t from, std::size_t to) {
    state = xor_cipher::Decipher(state, data + from, data + from, to - from);
  });
  meter.finish();
  carried = state;
  return bytes;
}

// Inverts the bytes in place.
std::string invert(std::string bytes) {
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  ProgressMeter meter(bytes.size());
  meter.blocks(bytes.size(), 1, [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) data[k] = static_cast<unsigned char>(~data[k]);
  });
  meter.finish();
  return bytes;
}

}  // namespace

std::uint16_t XorKeyState(std::int32_t key) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(key) & 0xFFFF);
}

std::string XorEncipher(std::string_view text, std::uint16_t& state) {
  return encipher(text, state);
}

std::string XorDecipher(std::string_view text, std::uint16_t& state) {
  return decipher(std::string(text), state);
}

// Each routine of two steps reports them as the two halves of its progress.

std::string XorEncryptHex(std::string_view text, std::int32_t key) {
  std::uint16_t state = XorKeyState(key);
  return InTwoParts(
      text.size(), [&] { return encipher(text, state); }, BytesToHex);
}

std::string XorEncryptBase64(std::string_view text, std::int32_t key) {
  std::uint16_t state = XorKeyState(key);
  return InTwoParts(
      text.size(), [&] { return encipher(text, state); }, Base64Encode);
}

std::string XorDecryptHex(std::string_view text, std::int32_t key) {
  std::uint16_t state = XorKeyState(key);
  return InTwoParts(
      text.size(), [&] { return HexToBytes(text); },
      [&](std::string bytes) { return decipher(std::move(bytes), state); });
}

std::string XorDecryptBase64(std::string_view text, std::int32_t key) {
  std::uint16_t state = XorKeyState(key);
  return InTwoParts(
      text.size(), [&] { return Base64Decode(text); },
      [&](std::string bytes) { return decipher(std::move(bytes), state); });
}

std::string NotEncryptHex(std::string_view text) {
  return InTwoParts(
      text.size(), [&] { return invert(std::string(text)); }, BytesToHex);
}

std::string NotDecryptHex(std::string_view text) {
  return InTwoParts(
      text.size(), [&] { return HexToBytes(text); }, invert);
}

}  // namespace zelvora
