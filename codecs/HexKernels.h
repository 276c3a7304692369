#pragma once

// The kernels of two digits per byte (internal to the codecs and ciphers libraries, their tests
// and the benchmark; family hex of codecs/Kernels.h): the hexadecimal text of the ciphers and
// Base16.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::hex {

// Appends two digits per byte, the high four bits first: "0"-"9", "A"-"F" (hexadecimal text), or
// "A"-"P" (Base16).
void AppendHexDigits(std::string& out, std::string_view bytes);
void AppendBase16Digits(std::string& out, std::string_view bytes);

// Appends the byte of each pair of characters of text, from the first, while both are
// hexadecimal digits of either case; returns the number of pairs appended. A last odd character
// is never examined.
std::size_t AppendHexBytes(std::string& out, std::string_view text);

// Appends the byte of each pair of characters of text, each read by its BaseXValueTable value
// masked to four bits; a last odd character yields nothing.
void AppendBase16Bytes(std::string& out, std::string_view text);

// The steps of HexToBytes (raising its error) and of Base16Decode one pair at a time, with no
// kernel: the reference the kernels are tested against, and the way through the pair a kernel
// stops at.
std::string ExactHexToBytes(std::string_view text);
std::string ExactBase16Decode(std::string_view text);

}  // namespace zelvora::hex
