#include "commands/QuotedName.h"

namespace zelvora {
namespace {

// The length of the character at `at`, and whether a terminal shows it as it is: a UTF-8
// character but the controls (C0, DEL, C1) and the line and paragraph separators. A byte that
// begins no whole, shortest, valid character is a character of its own, not shown.
std::size_t characterAt(std::string_view text, std::size_t at, bool& shown) {
  const auto first = static_cast<unsigned char>(text[at]);
  shown = false;
  if (first < 0x80) {
    shown = first >= 0x20 && first != 0x7F;
    return 1;
  }
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, code = first & 0x1F, least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, code = first & 0x0F, least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, code = first & 0x07, least = 0x10000;
  } else {
    return 1;
  }
  if (at + length > text.size()) return 1;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 1;
    code = code << 6 | (next & 0x3F);
  }
  if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 1;
  shown = !(code >= 0x80 && code < 0xA0) && code != 0x2028 && code != 0x2029;
  return length;
}

// Characters the shell takes as something other than themselves.
bool shellSpecial(char c, std::size_t at) {
  if ((c == '#' || c == '~') && at == 0) return true;
  return std::string_view(" !\"$&'()*;<=>?[\\^`|").find(c) != std::string_view::npos;
}

// Those of them that mean nothing special between double quotes either.
bool fineInDoubleQuotes(char c) {
  return std::string_view(" '#~").find(c) != std::string_view::npos;
}

void appendEscaped(std::string& out, unsigned char byte) {
  constexpr std::string_view kLetters = "abtnvfr";  // \a (7) to \r (13)
  out += '\\';
  if (byte >= 7 && byte <= 13) {
    out += kLetters[byte - 7];
    return;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

std::string quoted(std::string_view name, bool always) {
  bool needsQuotes = always || name.empty();
  bool allShown = true;
  bool doubleQuotesDo = name.find('\'') != std::string_view::npos;
  for (std::size_t at = 0; at < name.size();) {
    bool shown = false;
    const std::size_t length = characterAt(name, at, shown);
    if (!shown) {
      allShown = false;
    } else if (length == 1 && shellSpecial(name[at], at)) {
      needsQuotes = true;
      doubleQuotesDo = doubleQuotesDo && fineInDoubleQuotes(name[at]);
    }
    at += length;
  }
  if (!needsQuotes && allShown) return std::string(name);
  if (allShown && doubleQuotesDo) return "\"" + std::string(name) + "\"";
  // 'a'\''b', and each byte not shown as $'\ooo' between quoted runs: 'a'$'\033''b'.
  std::string out = "'";
  bool escaping = false;
  for (std::size_t at = 0; at < name.size();) {
    bool shown = false;
    const std::size_t length = characterAt(name, at, shown);
    if (!shown) {
      if (!escaping) out += "'$'";
      escaping = true;
      for (std::size_t k = 0; k < length; ++k) {
        appendEscaped(out, static_cast<unsigned char>(name[at + k]));
      }
    } else {
      if (escaping) out += "''";
      escaping = false;
      if (name[at] == '\'') {
        out += "'\\''";
      } else {
        out.append(name.substr(at, length));
      }
    }
    at += length;
  }
  out += '\'';
  return out;
}

}  // namespace

std::string QuotedName(std::string_view name) {
  return quoted(name, false);
}

std::string QuotedWord(std::string_view word) {
  return quoted(word, true);
}

}  // namespace zelvora
