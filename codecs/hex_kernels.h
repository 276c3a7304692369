#pragma once

// The kernels of two digits per byte (internal to the codecs and ciphers libraries, their tests
// and the benchmark; family hex of codecs/kernels.h): the hexadecimal text of the ciphers and
// Base16.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::hex {

// Appends two digits per byte, the high four bits first: "0"-"9", "A"-"F" (hexadecimal text), or
// "A"-"P" (Base16).
void AppendHexDigits(std::string& out, std::string_view bytes);
void AppendBase16Digits(std::string& out, std::string_view bytes);

}  // namespace zelvora::hex
