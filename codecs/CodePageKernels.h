#pragma once

// The kernels of the code-page layer (internal to the codecs library, its tests and the
// benchmark; family codePage of codecs/Kernels.h): the pane code page read into UTF-16 or UTF-8
// and written from UTF-16 or from UTF-8, by the tables made from iconv's answers when the program
// was built. They hold only when TablesHold(); CodePage.h keeps to iconv otherwise. The portable
// kernel takes one step at a time and is the reference the others are tested against.
//
// Each converts the positions of its input that begin in [from, limit) (a position is a step of
// the code page, a unit or a surrogate pair, a UTF-8 sequence or a byte of none) and returns where
// the next begins, at or just past limit, so that a text may be converted in blocks from 0 to its
// size. The output room they need is the count of positions times Room*, plus kRoomPast.

#include <cstddef>
#include <string_view>

namespace zelvora::codepage {

// True when the pane code page fits the tables (each character one or two bytes, one unit, ASCII
// itself, nothing beyond the basic plane): the code-page layer runs these kernels.
bool TablesHold();

struct Converted {
  std::size_t next = 0;     // where the next position begins
  std::size_t written = 0;  // units or bytes written
  bool strays = false;      // some byte read was no character (it became its private-use unit)
};

inline constexpr std::size_t kRoomPast = 80;  // positions a kernel may take past limit
inline constexpr std::size_t kRoomUtf8PerStep = 3;
inline constexpr std::size_t kRoomBytesPerUnit = 2;

// The steps of the code page as units (CodePageToUtf16), or as the layer's UTF-8 (CodePageToUtf8:
// each unit in one to three bytes). `from` must begin a step.
Converted StepsToUtf16(std::string_view text, std::size_t from, std::size_t limit, char16_t* out);
Converted StepsToUtf8(std::string_view text, std::size_t from, std::size_t limit, char* out);

// Units in the code page (Utf16ToCodePage): each unit its bytes (a surrogate pair together is one
// "?"). `from` must not be the low half of a pair.
Converted UnitsToCodePage(std::u16string_view units, std::size_t from, std::size_t limit,
                          char* out);

// UTF-8 as iconv reads it, each character in the code page, each byte that begins no character
// (no overlong form, no surrogate, nothing above U+10FFFF, none cut short) as the code page writes
// U+FFFD: "?". `from` must not be inside a character.
Converted Utf8TextToCodePage(std::string_view bytes, std::size_t from, std::size_t limit,
                             char* out);

}  // namespace zelvora::codepage
