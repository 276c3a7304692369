#pragma once

// The characters of the pane code page as a pane's bytes hold them: where each begins and ends,
// and its kind for word-wise movement. What a character is comes from the code-page layer
// (codecs/CodePage.h), asked once for every byte and pair of bytes: a pair it reads as one
// character is one here, and any other byte (ASCII, a byte that starts no character) is a
// character of its own, as the layer reads it. A text is read from its start, or from any place
// known to begin a character (a line's start), the way the layer reads it.
//
// The pane's code page has characters of one or two bytes, each one UTF-16 unit (CP949 and the
// other double-byte code pages): a position counted in characters is one counted in the units of
// the text as UTF-16, where a line break (CR LF in the bytes) is one '\n'.

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora {

class PaneCharacters {
 public:
  enum class Kind : std::uint8_t { word, space, other };

  // The code page's characters, learned on first use (thread-safe).
  static const PaneCharacters& get();

  // Whether lead * 256 + trail is a character of two bytes.
  bool isPair(unsigned code) const { return (pairs_[code >> 6] >> (code & 63)) & 1; }
  // The code of the character that starts at `at` (before `end`): its byte, or for a pair of
  // bytes read as one character, lead * 256 + trail (0x8000 and above). A line break's CR is a
  // character here; the pane counts CR LF as one (see NextCharacter).
  unsigned codeAt(const unsigned char* at, const unsigned char* end) const {
    if (*at < 0x80 || at + 1 == end) return *at;
    const unsigned pair = (unsigned(at[0]) << 8) | at[1];
    return isPair(pair) ? pair : *at;
  }
  static int bytesOf(unsigned code) { return code > 0xFF ? 2 : 1; }
  Kind kindOf(unsigned code) const { return Kind(kinds_[code]); }

 private:
  PaneCharacters();

  std::array<std::uint64_t, 65536 / 64> pairs_{};
  std::array<std::uint8_t, 65536> kinds_{};
};

// Where the character that starts at `position` of `text` ends: a line break's CR LF is one.
qsizetype NextCharacter(std::string_view text, qsizetype position);

// The characters of the bytes, a line break (CR LF) counting one: the length of their text as
// UTF-16 with '\n' breaks.
qsizetype CharactersIn(std::string_view bytes);
// Where the bytes' character number `characters` starts, counted from their start (their end
// when they hold fewer).
qsizetype BytesOfCharacters(std::string_view bytes, qsizetype characters);

// Bytes of the pane (line breaks CR LF) as UTF-16 with '\n' breaks: a byte that is no character
// of the code page becomes the unit that stands for it (CodePage.h).
QString TextOfBytes(std::string_view bytes);

}  // namespace zelvora
