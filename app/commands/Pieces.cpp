#include "app/commands/Pieces.h"

#include <algorithm>

namespace zelvora::pieces {

std::size_t SpacedGroups(std::string_view text, std::size_t size) {
  if (text.find(' ') == std::string_view::npos) return text.size() / size * size;
  const auto spaces = static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
  // Back from the end over the characters of the last, unfinished group; the spaces before them
  // may end either piece.
  std::size_t excess = (text.size() - spaces) % size;
  std::size_t end = text.size();
  while (excess > 0) {
    if (text[--end] != ' ') --excess;
  }
  return end;
}

std::size_t BeforePads(std::string_view text) {
  std::size_t end = text.size() / 4 * 4;
  while (end >= 4 && text[end - 1] == '=') end -= 4;
  return end;
}

std::size_t BetweenEscapes(std::string_view text) {
  std::size_t end = text.size();
  auto escaped = [&](std::size_t at) {
    return (at >= 1 && text[at - 1] == '%') || (at >= 2 && text[at - 2] == '%');
  };
  while (end > 0 && escaped(end)) --end;
  return end;
}

std::size_t BetweenAsciiBytes(std::string_view text) {
  auto ascii = [&](std::size_t at) { return static_cast<unsigned char>(text[at]) < 0x80; };
  for (std::size_t end = text.size() > 0 ? text.size() - 1 : 0; end > 0; --end) {
    if (ascii(end - 1) && ascii(end)) return end;
  }
  return 0;
}

}  // namespace zelvora::pieces
