// Configure-time check of the pane code page setting: iconv converts it to and from UTF-16, and
// every ASCII byte converts to the same code unit.
#include <iconv.h>

#include <cstdio>

int main() {
  iconv_t toUnicode = iconv_open("UTF-16LE", ZELVORA_PANE_CODEPAGE);
  iconv_t fromUnicode = iconv_open(ZELVORA_PANE_CODEPAGE, "UTF-16LE");
  if (toUnicode == reinterpret_cast<iconv_t>(-1) || fromUnicode == reinterpret_cast<iconv_t>(-1)) {
    std::puts("iconv does not know this code page");
    return 1;
  }
  for (int byte = 1; byte < 0x80; ++byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inPointer = in;
    char* outPointer = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    if (iconv(toUnicode, &inPointer, &inLeft, &outPointer, &outLeft) ==
            static_cast<std::size_t>(-1) ||
        outLeft != 2 || out[0] != byte || out[1] != 0) {
      std::printf("the ASCII byte 0x%02X does not stand for itself\n", byte);
      return 1;
    }
  }
  iconv_close(toUnicode);
  iconv_close(fromUnicode);
  return 0;
}
