// HexToBytes, BytesToHex and the NOT cipher: the hexadecimal form has 2n upper-case digits and
// reads back in either case; any text either gives one byte per pair or the error that quotes
// its first pair that is not two hex digits; NOT decryption inverts what HexToBytes gives.

#include "ciphers/UEncrypt.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

bool isHexDigit(char c) {
  return HexDigitValue(static_cast<unsigned char>(c)) >= 0;
}

// The message for the first bad pair, or "" when every pair is two hex digits.
std::string expectedError(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    if (!isHexDigit(text[i]) || !isHexDigit(text[i + 1])) {
      // what() ends at a zero byte, as the error box does.
      const std::string message =
          "'$" + std::string(text.substr(i, 2)) + "' is not a valid integer value";
      return message.substr(0, message.find('\0'));
    }
  }
  return "";
}

std::string inverted(std::string_view bytes) {
  std::string result(bytes);
  for (char& c : result) c = static_cast<char>(~c);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  const std::string hex = BytesToHex(text);
  FUZZ_CHECK(hex.size() == 2 * text.size());
  FUZZ_CHECK(hex.find_first_not_of("0123456789ABCDEF") == std::string::npos);
  FUZZ_CHECK(HexToBytes(hex) == text);
  std::string lower = hex;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c);
  FUZZ_CHECK(HexToBytes(lower + "Z") == text);  // a last single character is never examined

  const std::string notHex = NotEncryptHex(text);
  FUZZ_CHECK(notHex == BytesToHex(inverted(text)));
  FUZZ_CHECK(NotDecryptHex(notHex) == text);

  const std::string expected = expectedError(text);
  std::string bytes, notBytes;
  FUZZ_CHECK(fuzz::ErrorOf([&] { bytes = HexToBytes(text); }) == expected);
  FUZZ_CHECK(fuzz::ErrorOf([&] { notBytes = NotDecryptHex(text); }) == expected);
  if (expected.empty()) {
    FUZZ_CHECK(bytes.size() == text.size() / 2);
    FUZZ_CHECK(notBytes == inverted(bytes));
  }
  return 0;
}
