#pragma once

// The kernels behind the Base64 routines (internal to the codecs library, its tests and the
// benchmark; family base64 of codecs/Kernels.h): whole groups only, where three bytes and four
// digits correspond one to one. The routines handle everything else (pads, short final groups,
// and every character a group of four digits cannot hold) by their exact steps.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::base64 {

// Appends the digits of the count bytes (a multiple of 3) at data.
void AppendGroups(std::string& out, const unsigned char* data, std::size_t count);

// Appends the bytes of the longest run of whole groups at the start of text in which every
// character is one of the 64 digits (no "=", no space, nothing else); with skipLineBreaks, CR and
// LF bytes where a group would begin are passed over, as Base64Decode passes over them. Returns
// the number of characters taken.
std::size_t AppendDigitGroups(std::string& out, std::string_view text, bool skipLineBreaks);

// The 64 digits of a reading in which every other character counts as 0.
enum class Digits {
  standard,  // BaseXAlphabet's first 64: the MIME decoder
  xx,        // "+-0-9A-Za-z": the XX decoder
};

// Appends the bytes of the whole groups of text (its length a multiple of 4), each character
// outside the digits reading as 0.
void AppendGroupsReadingOthersAsZero(std::string& out, std::string_view text, Digits digits);

// The routines' steps one group at a time, with no kernel: the reference every kernel is tested
// and fuzzed against, and the way through what a kernel leaves over.
std::string ExactBase64Encode(std::string_view text);
std::string ExactBase64Decode(std::string_view text);
std::string ExactMimeDecode(std::string_view text);
std::string ExactXXDecode(std::string_view text);
std::string ExactRawBase64Encode(const unsigned char* data, std::size_t count);
std::string ExactRawBase64Decode(std::string_view text, std::size_t count);

}  // namespace zelvora::base64
