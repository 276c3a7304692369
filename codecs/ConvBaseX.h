#pragma once

// Text encodings of byte strings: the digit tables and input checks they share, and the codecs.
// Every routine takes bytes (std::string_view, any byte value 0-255) and returns a new
// std::string; none keeps state or reads outside its input.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The value of a hexadecimal digit of either case ("0"-"9", "A"-"F", "a"-"f"), or -1. The hex
// text of the ciphers and the URL escapes read digits by it.
constexpr int HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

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

// ---------------------------------------------------------------------------------------------
// Base16 and Base8 (digits "A"-"P" and "A"-"H", not the hexadecimal or octal digits)

// Two digits per byte, high four bits first; no padding.
std::string Base16Encode(std::string_view text);

// Spaces are removed first; each pair of characters gives one byte, each character read by its
// BaseXValueTable value masked to four bits, so "=" counts as "A" anywhere. A single character
// left at the end holds no whole byte and yields nothing. Never refuses.
std::string Base16Decode(std::string_view text);

// Eight digits of three bits per three bytes, most significant first; a final group of one or
// two bytes is padded with "=====" or "==" to eight characters.
std::string Base8Encode(std::string_view text);

// Spaces are removed first; each group of eight decodes on its own. Only the 4th and the 7th
// character of a group are tested for "=" (which ends the group after one or two bytes); an "="
// elsewhere counts as "A". A short final group yields the whole bytes its characters hold
// (three characters for the first byte, six for the second). Never refuses.
std::string Base8Decode(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Base32 (digits "A"-"Z" then "a"-"f", the bit layout and padding of the standard Base32)

// Eight digits of five bits per five bytes, most significant first; a final group of 1-4 bytes
// is padded with "=" to eight characters.
std::string Base32Encode(std::string_view text);

// Spaces are removed first; each group of eight decodes on its own. Only the 3rd, 5th, 6th and
// 8th character are tested for "=" (ending the group after 1, 2, 3 or 4 bytes); an "=" elsewhere
// counts as "A". A short final group yields the whole bytes its characters hold (2, 4, 5 and 7
// characters for the first four bytes). Never refuses.
std::string Base32Decode(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Integer radix conversion (radix 2, 8, 10, 16 over RadixDigits; values up to kRadixMaxBits bits)

// A non-negative integer of any size: 32-bit limbs, least significant first, with no zero limb
// at the top (zero has no limbs), so equal values compare equal.
struct BigUnsigned {
  std::vector<std::uint32_t> limbs;
  bool operator==(const BigUnsigned&) const = default;
};

// The conversions take numbers of at most this many bits, up to 2^262144 - 1: 78,914 decimal,
// 65,536 hexadecimal, 87,382 octal or 262,144 binary digits. The bound is the same both ways, so
// every result of one direction is a number the other takes. Reading or writing decimal digits
// takes time that grows with the square of their count (a fraction of a second at the bound).
inline constexpr std::size_t kRadixMaxBits = 262144;

// The radix commands' length check: true when the number that a digit text of the radix (2, 8,
// 10 or 16) spells needs at most kRadixMaxBits bits; spaces and leading zeros are not counted.
// Meant for text that IsRadixText accepts (another byte counts as a 0 digit); another radix
// gives false. Linear in the text, but a decimal number of exactly 78,914 significant digits is
// converted to tell.
bool IsRadixTextWithinLimit(std::string_view text, int radix);

// The value of a digit text in radix 2, 8, 10 or 16, spaces removed first, leading zeros
// allowed. The caller passes only digits of the radix (IsRadixText); any other character reads
// as a 0 digit, and another radix gives 0. No bound: a decimal text takes quadratic time.
BigUnsigned DigitsToInt(std::string_view text, int radix);

// The digits of the value in radix 2, 8, 10 or 16, at least two ("05", "00"), padded on the left
// with "0" to a positive multiple of groupWidth (below 1 counts as 1) and, unless the radix is
// 10, split into groups of groupWidth by single spaces. Another radix gives an empty text.
std::string IntToBase(const BigUnsigned& value, int radix, int groupWidth);

// A decimal text as binary (radix 2, groups of 8), octal (8, groups of 3) or hexadecimal (16,
// groups of 2) digit text. An empty text or another radix gives an empty result; a text of
// spaces only converts as 0. A number beyond kRadixMaxBits bits, which the commands refuse
// before with IsRadixTextWithinLimit, raises Error("IntToRadix: Number too long") here, so that
// no caller waits for a conversion of quadratic time.
std::string IntToRadix(std::string_view decimalText, int radix);
inline std::string IntToBinary(std::string_view text) {
  return IntToRadix(text, 2);
}
inline std::string IntToOctal(std::string_view text) {
  return IntToRadix(text, 8);
}
inline std::string IntToHexa(std::string_view text) {
  return IntToRadix(text, 16);
}

// A binary, octal or hexadecimal digit text (radix 2, 8 or 16) as a decimal text of at least two
// digits. An empty text or another radix gives an empty result; spaces only convert as "00".
// A number beyond kRadixMaxBits bits raises Error("RadixToInt: Number too long"), as above.
std::string RadixToInt(std::string_view digitText, int radix);
inline std::string BinaryToInt(std::string_view text) {
  return RadixToInt(text, 2);
}
inline std::string OctalToInt(std::string_view text) {
  return RadixToInt(text, 8);
}
inline std::string HexaToInt(std::string_view text) {
  return RadixToInt(text, 16);
}

// ---------------------------------------------------------------------------------------------
// UUencode: one line of at most 45 bytes, no "begin" or "end" line

// The length character (n + 32), then UUEncodeGroups of the text; the empty text gives a single
// grave accent. Raises Error("UUEncode: String too long") for more than 45 bytes.
std::string UUEncode(std::string_view text);

// Four characters per started group of three bytes: each six-bit value v as v + 32, the grave
// accent for 0. A short final group is completed with zero bytes.
std::string UUEncodeGroups(std::string_view text);

// Raises Error("UUDecode: Incorrect string format") when the first byte is outside 0x21-0x61
// or the text is empty. The rest is decoded by UUDecodeGroups and cut to (first byte - 32)
// bytes; a grave accent keeps all, and a length beyond the decoded bytes keeps only those.
std::string UUDecode(std::string_view text);

// Three bytes per group of four characters, each read as (byte - 32) mod 64, so no byte is
// refused. A final run of two or three characters is a group whose missing positions read as 0;
// a final single character is ignored.
std::string UUDecodeGroups(std::string_view text);

// ---------------------------------------------------------------------------------------------
// URL percent-encoding and UTF-8

// "*", ".", "@", digits and ASCII letters stay, a space becomes "+", every other byte becomes
// "%" and two upper-case hexadecimal digits.
std::string URLEncode(std::string_view text);

// "+" becomes a space and "%" with two hexadecimal digits (either case) the byte they spell;
// every other byte stays. A "%" always passes over the two positions after it: followed by
// anything but two hexadecimal digits it yields nothing and swallows them. Never refuses.
std::string URLDecode(std::string_view text);

// The pane code page text as UTF-8, each UTF-16 code unit encoded on its own (a surrogate unit
// becomes three bytes, no four-byte form is written). Never refuses.
std::string CodePageToUtf8(std::string_view text);

// UTF-8 to the pane code page, or an empty result when a sequence is cut short or lacks a
// continuation byte. Only bit 0x20 of a lead byte picks a two- or three-byte form; overlong
// forms, surrogate units and a continuation byte as lead are accepted. A character the code
// page lacks becomes "?".
std::string Utf8ToCodePage(std::string_view bytes);

}  // namespace zelvora
