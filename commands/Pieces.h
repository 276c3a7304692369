#pragma once

// Where the text of a routine may be cut into pieces that transform on their own: the cut rules
// of the command table's streaming forms (Streaming::cut). Each takes a text that begins at a cut
// and returns the length of its longest prefix that ends at one (0 when only the empty one does).

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::pieces {

// Whole groups of `size` bytes from the start: the encoders (three bytes of a Base64 group, five
// of a Base32 group, any byte of Base16), the decoders whose every byte takes a position.
template <std::size_t size>
std::size_t WholeGroups(std::string_view text) {
  return text.size() / size * size;
}

// Whole groups of `size` characters once every space is removed: the Base8, Base16, Base32 and
// Base64 decoders, which remove spaces first and decode each group on its own. (Base64Decode
// also skips a line break where a group would begin, which moves its groups; its command's check
// refuses line breaks.)
std::size_t SpacedGroups(std::string_view text, std::size_t size);
template <std::size_t size>
std::size_t SpacedGroupsOf(std::string_view text) {
  return SpacedGroups(text, size);
}

// Base64Decode: whole groups of four characters once spaces are removed, where a line break at
// the start of a group is skipped (and one inside a group takes a character's place).
std::size_t Base64Groups(std::string_view text);

// MimeDecode: whole groups of four characters, the last of them not "=" (the "=" at the end of
// the whole text are dropped as pads, those before a later digit read as 0).
std::size_t BeforePads(std::string_view text);

// URLDecode: a "%" takes the two positions after it, so no cut falls within two bytes after one.
std::size_t BetweenEscapes(std::string_view text);

// URLDecode, then UTF-8: a cut between escapes before a byte that no UTF-8 sequence takes as its
// continuation (below 0x80, or 0xC0 and above), given as itself or as an escape, but never before
// the low half of a surrogate pair (0xED or 0xFD, then 0xB0-0xBF), which the code page reads
// together with a high half before it. After a whole sequence the decoder starts anew there;
// after one cut short it refuses the text either way.
std::size_t BeforeUtf8Start(std::string_view text);

// The code-page layer: it converts the text a step at a time, each starting afresh: an ASCII
// byte alone; a byte of 0x80 and above with the byte after it when the two are a character of
// the code page (characters of one or two bytes), else alone. A cut falls after an ASCII byte,
// or after a step whose byte after it is in the text.
std::size_t BetweenCharacters(std::string_view text);

// Appends a piece's part of a result, taking over its buffer when `out` is empty.
inline void Append(std::string& out, std::string part) {
  if (out.empty()) {
    out.swap(part);
  } else {
    out += part;
  }
}

}  // namespace zelvora::pieces
