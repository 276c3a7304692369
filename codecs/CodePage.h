#pragma once

// The pane code page, CP949, and UTF-16, through the code-page kernels (tables made from glibc
// iconv's answers when the program was built), or through iconv itself should that system's
// CP949 not fit those tables. Neither direction throws or stops on bad input.

#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

// The private-use units that stand for bytes the code page cannot read: U+F700 + the byte, for
// the bytes 0x80-0xFF.
inline constexpr char16_t kByteUnitBase = 0xF700;
inline constexpr char16_t kFirstByteUnit = 0xF780;
inline constexpr char16_t kLastByteUnit = 0xF7FF;

// The code units of the text. A byte that starts no character of the code page (a lone lead
// byte, a lead whose trail is no trail of it, an undefined byte) becomes the private-use unit
// U+F700 + byte, so that converting back gives the same byte, and costs only itself: the byte
// after it starts afresh.
std::u16string CodePageToUtf16(std::string_view text);

// The text in the code page. A unit of U+F780-U+F7FF becomes the byte it stands for; a character
// the code page lacks (a tag character too, which iconv would drop), and a lone surrogate, become
// "?".
std::string Utf16ToCodePage(std::u16string_view units);

// UTF-8 as a file holds it, read as iconv reads it (no overlong form, no surrogate, nothing
// above U+10FFFF, nothing cut short), in the code page: each character as Utf16ToCodePage writes
// its units, each byte that begins no character as U+FFFD ("?"). Nothing when the code page keeps
// to iconv, for the caller to go through UTF-16 instead.
std::optional<std::string> Utf8TextToCodePage(std::string_view text);

// The text as UTF-8 proper, as CodePageToUtf8 writes it; nothing when a byte of it is no
// character (which only the code page itself can hold), or when the code page keeps to iconv.
std::optional<std::string> CodePageToUtf8Text(std::string_view text);

// The code page of the panes' bytes as iconv knows it: CP949, the Korean code page. It is fixed:
// the window's texts and the tests are made for it.
std::string_view PaneCodePage();

}  // namespace zelvora
