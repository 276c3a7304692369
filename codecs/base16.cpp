// Base16 (two digits "A"-"P" per byte) and Base8 (eight digits "A"-"H" per three bytes).

#include "codecs/ConvBaseX.h"
#include "codecs/base8_kernels.h"
#include "codecs/check_kernels.h"
#include "codecs/hex_kernels.h"

namespace zelvora {

std::string Base16Encode(std::string_view text) {
  std::string result;
  result.reserve(2 * text.size());
  hex::AppendBase16Digits(result, text);
  return result;
}

std::string Base16Decode(std::string_view text) {
  std::string storage;
  const std::string_view digits = checks::WithoutSpaces(text, storage);
  std::string result;
  result.reserve(digits.size() / 2);
  hex::AppendBase16Bytes(result, digits);
  return result;
}

// Whole groups through the kernel; the final one or two bytes with their pads by the exact steps.
std::string Base8Encode(std::string_view text) {
  const std::size_t whole = text.size() / 3 * 3;
  std::string result;
  result.reserve((text.size() + 2) / 3 * 8);
  base8::AppendGroups(result, reinterpret_cast<const unsigned char*>(text.data()), whole);
  if (whole < text.size()) result += base8::ExactBase8Encode(text.substr(whole));
  return result;
}

// Each group of eight decodes on its own: the whole groups through the kernel, a short final
// group by the exact steps.
std::string Base8Decode(std::string_view text) {
  std::string storage;
  const std::string_view digits = checks::WithoutSpaces(text, storage);
  const std::size_t whole = digits.size() / 8 * 8;
  std::string result;
  result.reserve(whole / 8 * 3 + 2);
  base8::AppendGroupBytes(result, digits.substr(0, whole));
  if (whole < digits.size()) result += base8::ExactBase8Decode(digits.substr(whole));
  return result;
}

}  // namespace zelvora
