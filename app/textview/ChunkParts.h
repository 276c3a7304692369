#pragma once

// What the chunk layout's files share (internal to the textlayout library): the walk over a
// line's characters and the sums of their advances from the table of fixed advances.

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <string_view>

namespace zelvora::chunks {

// An advance of the table that is not known: not measured yet, or an advance that is no multiple
// of 1/64.
inline constexpr std::uint32_t kNotFixed = std::uint32_t(1) << 31;
inline constexpr qsizetype kBlock = 16;

inline const unsigned char* bytesAt(std::string_view text, qsizetype position) {
  return reinterpret_cast<const unsigned char*>(text.data()) + position;
}

// Whether the 16 bytes are all below 0x80: each is then a character of its own.
inline bool asciiBlock(const unsigned char* at) {
  unsigned char all = 0;
  for (qsizetype i = 0; i < kBlock; ++i) all |= at[i];
  return all < 0x80;
}

// The first character boundary at or after `target`, walking from `from` (a boundary of a line,
// which holds no line break) towards `end`.
qsizetype BoundaryFrom(std::string_view text, qsizetype from, qsizetype target, qsizetype end);

// The width of the characters of [p, p + n) (whole characters, n at most a few chunks) from the
// table of advances in 1/64 of a pixel, the font engines' fixed point: exact, so every way of
// adding up a line gives the same widths. NaN when a character's advance is not in the table.
double FixedWidth(const std::uint32_t* table, const unsigned char* p, qsizetype n);

// Bytes of a line as the pane shows them: control characters as spaces.
QString ShownText(std::string_view bytes);

}  // namespace zelvora::chunks
