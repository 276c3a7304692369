// The XOR cipher under any key: decryption of the encryption gives the text back in the
// hexadecimal and the Base64 form, only the key's low 16 bits count, and the decryptions read any
// text (the hexadecimal one refusing exactly what HexToBytes refuses).

#include "ciphers/UEncrypt.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  std::uint32_t pattern = 0;
  for (int i = 0; i < 4; ++i) pattern = pattern << 8 | input.byte();
  const auto key = static_cast<std::int32_t>(pattern);
  const auto sameLowBits = static_cast<std::int32_t>(pattern + 65536u);
  const std::string_view text = input.rest();

  const std::string hex = XorEncryptHex(text, key);
  FUZZ_CHECK(hex.size() == 2 * text.size());
  FUZZ_CHECK(XorDecryptHex(hex, key) == text);
  FUZZ_CHECK(XorEncryptHex(text, sameLowBits) == hex);
  const std::string base64 = XorEncryptBase64(text, key);
  FUZZ_CHECK(base64 == Base64Encode(HexToBytes(hex)));
  FUZZ_CHECK(XorDecryptBase64(base64, key) == text);

  // Any text as cipher text.
  FUZZ_CHECK(XorDecryptBase64(text, key).size() == Base64Decode(text).size());
  std::string hexBytes, deciphered;
  const std::string hexError = fuzz::ErrorOf([&] { hexBytes = HexToBytes(text); });
  FUZZ_CHECK(fuzz::ErrorOf([&] { deciphered = XorDecryptHex(text, key); }) == hexError);
  if (hexError.empty()) {
    FUZZ_CHECK(deciphered.size() == hexBytes.size());
    FUZZ_CHECK(XorEncryptHex(deciphered, key) == BytesToHex(hexBytes));
  }
  return 0;
}
