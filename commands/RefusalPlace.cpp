/*
 * Finds the offset of the byte that made a check refuse a text: byte by byte for a bytewise check,
 * else by testing whether the first line break or zero byte is the cause.
 */
#include "commands/RefusalPlace.h"

#include <array>
#include <cstring>

namespace zelvora {
namespace {

std::size_t firstOf(std::string_view text, char byte) {
  if (text.empty()) return 0;  // memchr takes no null pointer, even for no bytes
  const void* found = std::memchr(text.data(), byte, text.size());
  return found == nullptr ? text.size()
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

}  // namespace

// Each search covers just what lies before the last find, so the earliest wins: "ab", a zero byte,
// "c", CR, LF gives 5, 4, then 2.
std::size_t FirstLineBreak(std::string_view text, bool zero) {
  const std::size_t lineFeed = firstOf(text, '\n');
  const std::size_t carriageReturn = firstOf(text.substr(0, lineFeed), '\r');
  return zero ? firstOf(text.substr(0, carriageReturn), '\0') : carriageReturn;
}

std::optional<std::size_t> RefusedAt(const Check& check, std::string_view text) {
  if (check.accepts == nullptr || check.accepts(text)) return std::nullopt;
  if (check.bytewise) {
    // Each byte value asked once: the text may be a pane of many megabytes.
    std::array<bool, 256> accepted{};
    for (std::size_t value = 0; value < accepted.size(); ++value) {
      const char byte = static_cast<char>(value);
      accepted[value] = check.accepts(std::string_view(&byte, 1));
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (!accepted[static_cast<unsigned char>(text[at])]) return at;
    }
    // The text is empty or each of its bytes passes alone, so the refusal has no single place.
    return std::nullopt;
  }
  const std::size_t at = FirstLineBreak(text, true);
  // The break is the cause when the text before it passes: "12" then CR LF gives 2 if the check
  // accepts "12".
  if (at == text.size() || !check.accepts(text.substr(0, at))) return std::nullopt;
  return at;
}

}  // namespace zelvora
