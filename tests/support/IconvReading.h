#pragma once

// UTF-8 read by glibc iconv as a file's text is read (codecs/TextCharset.h): a byte iconv refuses,
// or one of a character cut short at the end, is U+FFFD and the reading goes on at the next byte.
// The reference the code-page kernels' reading of UTF-8 is checked against.

#include <iconv.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace zelvora {

inline std::u16string IconvReadingOfUtf8(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  std::u16string units;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char16_t out[256];
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    const std::size_t status = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    units.append(out, (sizeof out - outLeft) / 2);
    if (status == static_cast<std::size_t>(-1) && errno != E2BIG) {
      units += u'\uFFFD';
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return units;
}

}  // namespace zelvora
