#pragma once

// The keyed XOR cipher, the NOT cipher and the hexadecimal text form they share (BytesToHex and
// HexToBytes, which live with the encodings in codecs/HexText.h). Every routine takes bytes (any
// value 0-255) and returns a new string; an empty input gives an empty result.

#include <cstdint>
#include <string>
#include <string_view>

#include "codecs/HexText.h"

namespace zelvora {

// The XOR cipher under a 32-bit key, of which only the low 16 bits count (K and K + 65536
// encipher alike). Its key stream is fed back from the cipher bytes, so a changed cipher byte
// spoils its own and every later position. The result has as many bytes as the text, before the
// hexadecimal or padded Base64 form.
std::string XorEncryptHex(std::string_view text, std::int32_t key);
std::string XorEncryptBase64(std::string_view text, std::int32_t key);

// The XOR cipher's bytes over a text in pieces: the key stream's state starts as
// XorKeyState(key) and is carried from each piece to the next, so that the pieces' bytes join up
// to those of the whole text.
std::uint16_t XorKeyState(std::int32_t key);
std::string XorEncipher(std::string_view text, std::uint16_t& state);
std::string XorDecipher(std::string_view text, std::uint16_t& state);

// The inverse of the above. XorDecryptHex raises HexToBytes's error; XorDecryptBase64 never
// refuses: malformed Base64 decodes to the bytes Base64Decode gives for it.
std::string XorDecryptHex(std::string_view text, std::int32_t key);
std::string XorDecryptBase64(std::string_view text, std::int32_t key);

// Every byte inverted (255 - b), as hexadecimal text; NotDecryptHex raises HexToBytes's error.
std::string NotEncryptHex(std::string_view text);
std::string NotDecryptHex(std::string_view text);

}  // namespace zelvora
