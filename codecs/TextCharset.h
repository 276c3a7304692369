#pragma once

// Text in a character set of the user's (a terminal's, a file's) and the panes' bytes, converted
// as pasting into the window and copying out of it convert the panes' text; the character set a
// file's bytes are most likely in. zelvora-cli --text and the window's files both go through
// here. The conversions report their progress (codecs/Progress.h).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

// How a text's lines end: CR LF (as the panes hold them) or LF alone.
enum class LineBreaks { crLf, lf };

// A character of a pane's text that a character set has no form for, or a byte of it that is no
// character of the pane code page at all, and where it stands.
struct UnwritableCharacter {
  std::size_t line = 0;    // from 1
  std::size_t column = 0;  // from 1, in characters
  char32_t character = 0;  // the character, or the byte's value for a byte
  bool byte = false;       // a byte that is no character of the pane code page
};

// A pane's text written in a character set: its bytes, or (bytes empty) the first character the
// set cannot write.
struct TextInCharset {
  std::string bytes;
  std::optional<UnwritableCharacter> unwritable;
};

// The characters of a text that became "?" on their way into the pane code page (characters it
// lacks, bytes that are no character of the text's set), and where the first of them stands in
// the pane's text.
struct Replacements {
  std::size_t count = 0;
  std::size_t line = 0;    // from 1; 0 when there are none
  std::size_t column = 0;  // from 1, in the pane's characters
};

class TextCharset {
 public:
  // The character set as iconv names it, or nullopt when iconv converts no such set both ways.
  static std::optional<TextCharset> Open(const std::string& name);

  // Pasting: the text's characters in the pane code page (a character it lacks becomes "?", as
  // does a byte that is no character of the set), each line break (CR LF, a lone CR, a lone LF)
  // one pane line break, read back as CR LF. `found`, when given, is told LineBreaks::lf when
  // the text has a line break and every one of them is a lone LF, else LineBreaks::crLf.
  // `replaced`, when given, is told which characters became "?".
  std::string toPane(std::string_view text, LineBreaks* found = nullptr,
                     Replacements* replaced = nullptr) const;
  // Copying the pane: the bytes up to the first zero byte, each pane line break (CR LF, a lone
  // CR, a lone LF) as LF, in the set (a character it lacks becomes "?").
  std::string fromPane(std::string_view bytes) const;
  // The same, in the bytes' own storage where the set writes them as they are (ASCII alone).
  std::string fromPane(std::string&& bytes) const;
  // Saving the pane: all of its bytes, zero bytes too, each line break (CR LF, a lone CR, a lone
  // LF) as `breaks`, in the set, with nothing replaced. The pane code page itself writes the
  // bytes as they are; any other set refuses at the first character it has no form for and at
  // a byte that is no character of the pane code page.
  TextInCharset fromPaneExactly(std::string bytes, LineBreaks breaks) const;

  const std::string& name() const { return name_; }
  // True when this is the pane code page, under its own name.
  bool isPaneCodePage() const;

 private:
  TextCharset(std::string name, bool asciiIsItself, bool utf8)
      : name_(std::move(name)), asciiIsItself_(asciiIsItself), utf8_(utf8) {}
  std::string name_;
  bool asciiIsItself_;  // the set writes each ASCII character as the one byte of its code
  bool utf8_;           // UTF-8 by its own name, which the code-page kernels read and write
};

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG); UTF-8 in the C and POSIX
// locales and where the locale is not installed. The program's own locale is left as it was.
std::string LocaleCharset();

// True when the bytes are UTF-8 as it is written: no overlong form, no surrogate, nothing above
// U+10FFFF, no sequence cut short.
bool IsWellFormedUtf8(std::string_view bytes);

// The character set a file's bytes are most likely in: "UTF-16" after a UTF-16 byte-order mark;
// "UTF-8" when they are well-formed UTF-8 and not ASCII alone; else the pane code page.
std::string GuessCharset(std::string_view bytes);

// How the lines of bytes in the pane code page (or any set in which CR and LF are single bytes
// that no other character contains) end, by the rule of TextCharset::toPane's `found`.
LineBreaks LineBreaksOf(std::string_view bytes);

}  // namespace zelvora
