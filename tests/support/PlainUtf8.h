#pragma once

// UTF-8 written from its definition, one UTF-16 unit at a time: the reference that the code
// page's UTF-8 form and its fast paths are checked against.

#include <string>
#include <string_view>

namespace zelvora {

// Each unit on its own as one, two or three bytes (a surrogate unit too; never four bytes).
inline std::string PlainUtf8(std::u16string_view units) {
  std::string bytes;
  for (const char16_t unit : units) {
    const unsigned u = unit;
    if (u < 0x80) {
      bytes += static_cast<char>(u);
    } else if (u < 0x800) {
      bytes += static_cast<char>(0xC0 | u >> 6);
      bytes += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      bytes += static_cast<char>(0xE0 | u >> 12);
      bytes += static_cast<char>(0x80 | (u >> 6 & 0x3F));
      bytes += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return bytes;
}

}  // namespace zelvora
