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

std::size_t Base64Groups(std::string_view text) {
  // Two scans by memchr; find_first_of would ask of every byte whether it is either.
  if (text.find('\r') == std::string_view::npos && text.find('\n') == std::string_view::npos) {
    return SpacedGroups(text, 4);
  }
  std::size_t end = 0;
  int inGroup = 0;  // characters of the group begun
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || (inGroup == 0 && (c == '\r' || c == '\n'))) {
      if (inGroup == 0) end = i + 1;
      continue;
    }
    inGroup = (inGroup + 1) % 4;
    if (inGroup == 0) end = i + 1;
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

std::size_t AfterAsciiBetweenEscapes(std::string_view text) {
  // No "%" among the three bytes before the cut: the byte before it is no part of an escape.
  auto fits = [&](std::size_t at) {
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
      if (text[at - back] == '%') return false;
    }
    return static_cast<unsigned char>(text[at - 1]) < 0x80;
  };
  std::size_t end = text.size();
  while (end > 0 && !fits(end)) --end;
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
