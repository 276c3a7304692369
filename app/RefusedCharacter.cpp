/*
 * Turns the byte at which a check refused the source pane into a position in that pane's text,
 * counted in UTF-16 units.
 */
#include "app/RefusedCharacter.h"

#include "codecs/CodePage.h"
#include "commands/RefusalPlace.h"

namespace zelvora {

std::optional<qsizetype> RefusedCharacter(const Refusal& refusal, std::string_view source) {
  if (refusal.check == nullptr || refusal.check->subject != Check::Subject::sourcePane) {
    return std::nullopt;
  }
  const std::optional<std::size_t> at = RefusedAt(*refusal.check, source.substr(0, refusal.seen));
  if (!at) return std::nullopt;
  return PanePositionOfByte(source, *at);
}

qsizetype PanePositionOfByte(std::string_view bytes, std::size_t offset) {
  // An offset past the end counts the whole text.
  const std::string_view before = bytes.substr(0, offset);
  // A pane holds each CR LF as one line break.
  qsizetype pairs = 0;
  for (std::size_t at = before.find("\r\n"); at != std::string_view::npos;
       at = before.find("\r\n", at + 2)) {
    ++pairs;
  }
  // For "a\r\nb" and offset 3, three units less one pair give 2, the place of b.
  return static_cast<qsizetype>(CodePageToUtf16(before).size()) - pairs;
}

}  // namespace zelvora
