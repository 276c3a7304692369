#include "commands/Pieces.h"

#include <algorithm>
#include <array>

#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"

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

std::size_t BeforeUtf8Start(std::string_view text) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  // The byte the escape or literal at `at` stands for, or -1 when it is no whole one.
  auto decoded = [&](std::size_t at) -> int {
    if (at >= text.size()) return -1;
    if (text[at] != '%') return text[at] == '+' ? ' ' : byte(at);
    if (at + 2 >= text.size()) return -1;
    const int high = HexDigitValue(byte(at + 1)), low = HexDigitValue(byte(at + 2));
    return high < 0 || low < 0 ? -1 : high << 4 | low;
  };
  auto escaped = [&](std::size_t at) {
    return (at >= 1 && text[at - 1] == '%') || (at >= 2 && text[at - 2] == '%');
  };
  // A three-byte sequence of 0xED or 0xFD whose second byte is 0xB0-0xBF is the low half of a
  // surrogate pair, which the code page takes together with a high half before it: the cut must
  // not part them. When the byte after is not known here, the cut waits.
  auto startsLowSurrogate = [&](std::size_t at, int first) {
    if ((first & 0xEF) != 0xED) return false;
    const int second = decoded(at + (text[at] == '%' ? 3 : 1));
    return second < 0 || (second >= 0xB0 && second <= 0xBF);
  };
  for (std::size_t end = text.size(); end-- > 0;) {
    if (escaped(end)) continue;
    const int next = decoded(end);
    if (next < 0) continue;
    if (next < 0x80 || (next >= 0xC0 && !startsLowSurrogate(end, next))) return end;
  }
  return 0;
}

namespace {

bool ascii(unsigned char byte) {
  return byte < 0x80;
}

// True when the two bytes are one character of the pane code page, as the layer reads them; the
// layer is asked once per pair and thread.
bool isCharacter(unsigned char lead, unsigned char trail) {
  thread_local std::array<signed char, 0x80 * 0x100> known{};  // 0 not asked, 1 yes, -1 no
  signed char& answer = known[(lead - 0x80u) << 8 | trail];
  if (answer == 0) {
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    answer = CodePageToUtf16(std::string_view(pair, 2)).size() == 1 ? 1 : -1;
  }
  return answer > 0;
}

}  // namespace

std::size_t BetweenCharacters(std::string_view text) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  // A step ends after every ASCII byte (a character alone, or the trail of a pair), and none
  // before it looks past it; mostly there is one near the end.
  for (std::size_t end = text.size(); end > 0 && end + 64 > text.size(); --end) {
    if (ascii(byte(end - 1))) return end;
  }
  // Else the steps from the start of the text, which begins at a cut: a byte of 0x80 and above
  // with the byte after it when the two are a character, else alone, so that its step is known
  // once the byte after it is.
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (ascii(byte(i))) {
      last = ++i;
      continue;
    }
    if (i + 1 == text.size()) break;  // the byte after it may be a trail
    i += isCharacter(byte(i), byte(i + 1)) ? 2 : 1;
    last = i;
  }
  return last;
}

}  // namespace zelvora::pieces
