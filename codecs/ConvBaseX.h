#pragma once

// Text encodings of byte strings: the digit tables and input checks they share, and the codecs.
// Every routine takes bytes (std::string_view, any byte value 0-255) and returns a new
// std::string; none keeps state or reads outside its input.

#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora {

using ByteString = std::string;

// ---------------------------------------------------------------------------------------------
// Digit tables and checks

// The digits of Base8, Base16, Base32 and Base64 are the first 8, 16, 32 and 64 characters of
// this string; index 64, "=", is the pad character of every encoding.
inline constexpr std::string_view BaseXAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

// The digits of the integer radix conversions: the first r characters for radix r. Only upper
// case letters are digits.
inline constexpr std::string_view RadixDigits = "0123456789ABCDEF";

// Value of each character code 0x00-0x7F for the decoders: its index in BaseXAlphabet (0-63 for a
// digit, 64 for "="), 255 for every other code. There are no entries for 0x80-0xFF.
inline constexpr std::array<unsigned char, 128> BaseXValueTable = [] {
  std::array<unsigned char, 128> table{};
  table.fill(255);
  for (std::size_t i = 0; i < BaseXAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(BaseXAlphabet[i])] = static_cast<unsigned char>(i);
  }
  return table;
}();

// Value of a byte in BaseXValueTable, with every byte of 0x80 and above reading as 255 (outside
// the alphabet).
constexpr unsigned char BaseXValue(unsigned char byte) {
  return byte < 0x80 ? BaseXValueTable[byte] : static_cast<unsigned char>(255);
}

// The text with every space (0x20) removed; tabs, line breaks and all other bytes stay in order.
std::string RemoveSpaces(std::string_view text);

// Index of the byte in BaseXAlphabet (0-64), or -1 when it is none of its 65 characters.
int AlphabetIndex(unsigned char byte);

// True when, spaces removed, every byte is "=" or one of the first `base` digits of
// BaseXAlphabet (base 8, 16, 32 or 64). Neither the length nor the places of "=" are examined;
// line breaks, tabs and bytes of 0x80 and above are refused.
bool IsBaseXText(std::string_view text, int base);

// True when, spaces removed, every byte is one of the first `radix` characters of RadixDigits
// (radix 2, 8, 10 or 16). Signs, points, lower-case letters and line breaks are refused.
bool IsRadixText(std::string_view text, int radix);

// ---------------------------------------------------------------------------------------------
// Base64 family

// Padded standard Base64, one line: 4 * ceil(n / 3) characters.
std::string Base64Encode(std::string_view text);

// Table-driven decoder that never refuses. Spaces are removed first; a line break is skipped only
// where a group of four would begin (inside a group it reads as a character outside the
// alphabet). A character outside the alphabet, a byte of 0x80 and above, and any position past
// the end read as 63 ("/"); "=" reads as 0 in a group's first two positions, ends the group after
// one byte in the third and after two bytes in the fourth.
std::string Base64Decode(std::string_view text);

// Base64 over the caller's alphabet of 64 characters; with `pad` and a blockSize above 1 the
// result is padded with padChar to a multiple of blockSize. Raises Error("Alphabet must contain
// 64 characters.") for an alphabet of another length.
std::string CustomBase64Encode(std::string_view text, std::string_view alphabet, bool pad,
                               int blockSize, char padChar);

// Decoder over the caller's alphabet: trailing bytes of padSet are dropped, every other character
// outside the alphabet reads as 0 and takes a digit's place; an unpadded short final group yields
// one more byte only when its leftover bits are not all zero. Raises the alphabet error as above.
std::string CustomBase64Decode(std::string_view text, std::string_view alphabet,
                               const std::bitset<256>& padSet);

// Standard alphabet, padded with "=": the same text as Base64Encode for every input.
std::string MimeEncode(std::string_view text);
// Standard alphabet with "=" as the only pad.
std::string MimeDecode(std::string_view text);
// XX alphabet ("+-0-9A-Za-z"), no pad: a trailing "=" is an ordinary character reading as 0.
std::string XXDecode(std::string_view text);

// Unpadded standard Base64 of the first `count` bytes of data: ceil(4 * count / 3) characters,
// never "=".
std::string RawBase64Encode(const unsigned char* data, std::size_t count);
inline std::string RawBase64Encode(std::string_view data) {
  return RawBase64Encode(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

// All or nothing: the floor(6 * count / 8) bytes of the first `count` characters of text (at
// most its length), or an empty result when one of them is outside BaseXAlphabet. "=" takes part
// with the value 64.
std::string RawBase64Decode(std::string_view text, std::size_t count);

}  // namespace zelvora
