/*
 * Words the English error box texts, with a closing "." where the last byte calls for it, and
 * groups a count's digits.
 */
#include "commands/Failure.h"

namespace zelvora {

std::string WithThousands(std::size_t value) {
  std::string digits = std::to_string(value);
  // From the right, so the positions still to come stay valid: 1234567, then 1234,567, then
  // 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Where char is signed, an uncast byte of 0x80 and above would compare as negative.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > 0x2E) text += '.';
  return text;
}

std::string OutOfMemoryText(const OutOfMemory& failure) {
  switch (failure.phase) {
    case OutOfMemory::Phase::reading:
      return ErrorBoxText("Not enough memory to read the text of the source pane");
    case OutOfMemory::Phase::transforming:
      return ErrorBoxText("Not enough memory for this command on a text of " +
                          WithThousands(failure.bytes) + " bytes");
    case OutOfMemory::Phase::writing:
      break;
  }
  return ErrorBoxText("Not enough memory to show a result of " + WithThousands(failure.bytes) +
                      " bytes");
}

}  // namespace zelvora
