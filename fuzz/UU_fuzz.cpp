// UUencode: the encoder takes at most 45 bytes and refuses more with its one message; a line
// decodes back to its bytes; the decoder refuses only a first byte outside 0x21-0x61 and cuts
// what it decodes to the length character.

#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const std::size_t n = text.size();

  std::string line;
  const bool tooLong = fuzz::Refuses([&] { line = UUEncode(text); }, "UUEncode: String too long");
  FUZZ_CHECK(tooLong == (n > 45));
  if (!tooLong) {
    FUZZ_CHECK(line.size() == 1 + 4 * ((n + 2) / 3));
    FUZZ_CHECK(line[0] == (n == 0 ? '`' : static_cast<char>(n + 32)));
    for (const char c : line) FUZZ_CHECK(c >= 0x21 && c <= 0x60);
    FUZZ_CHECK(UUDecode(line) == text);
    // Further lines only add bytes that the length character cuts off (a grave accent keeps all).
    if (n != 0) FUZZ_CHECK(UUDecode(line + "\r\n`\r\nend\r\n") == text);
  }

  const std::string groups = UUEncodeGroups(text);
  FUZZ_CHECK(groups.size() == 4 * ((n + 2) / 3));
  const std::string back = UUDecodeGroups(groups);
  FUZZ_CHECK(back.size() == 3 * ((n + 2) / 3));
  FUZZ_CHECK(back.substr(0, n) == text);

  // Any text: three bytes for each group, a final run of two or three characters included.
  FUZZ_CHECK(UUDecodeGroups(text).size() == 3 * ((n + 2) / 4));
  const unsigned first = n == 0 ? 0 : static_cast<unsigned char>(text[0]);
  std::string decoded;
  const bool refused =
      fuzz::Refuses([&] { decoded = UUDecode(text); }, "UUDecode: Incorrect string format");
  FUZZ_CHECK(refused == (first < 0x21 || first > 0x61));
  if (!refused) {
    const std::size_t all = 3 * ((n - 1 + 2) / 4);
    FUZZ_CHECK(decoded.size() == (first == '`' ? all : std::min<std::size_t>(all, first - 32)));
  }
  return 0;
}
