// CustomBase64Encode and CustomBase64Decode over any alphabet, pad flag, block size, pad
// character and pad set. The alphabet's length is the only thing refused, with its one message;
// over 64 distinct characters with the pads outside them the decoder gives the input back.

#include <bitset>

#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "fuzz/FuzzCheck.h"

using namespace zelvora;

namespace {

constexpr std::string_view kAlphabetMessage = "Alphabet must contain 64 characters.";

}  // namespace

// Input: flags, block size, pad character, alphabet length selector, one more pad byte, the
// alphabet, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const unsigned flags = input.byte();
  const int blockSize = static_cast<signed char>(input.byte());
  const char padChar = static_cast<char>(input.byte());
  const unsigned lengthSelector = input.byte();
  const unsigned char extraPad = input.byte();
  // Mostly 64 characters; otherwise any length up to 127.
  const std::size_t alphabetLength = lengthSelector < 0x80 ? 64 : lengthSelector - 0x80;
  const std::string_view alphabet = input.bytes(alphabetLength);
  const std::string_view text = input.rest();
  const bool pad = (flags & 1) != 0;
  std::bitset<256> padSet;
  if ((flags & 2) != 0) padSet.set(static_cast<unsigned char>(padChar));
  if ((flags & 4) != 0) padSet.set(extraPad);

  std::string encoded;
  std::string decoded;
  const bool encoderRefused =
      fuzz::Refuses([&] { encoded = CustomBase64Encode(text, alphabet, pad, blockSize, padChar); },
                    kAlphabetMessage);
  const bool decoderRefused = fuzz::Refuses(
      [&] { decoded = CustomBase64Decode(text, alphabet, padSet); }, kAlphabetMessage);
  FUZZ_CHECK(encoderRefused == (alphabet.size() != 64));
  FUZZ_CHECK(decoderRefused == (alphabet.size() != 64));
  if (alphabet.size() != 64) return 0;

  // The encoder's length: 4 per whole group, 2 or 3 for a short one, pads to the block size.
  const std::size_t n = text.size();
  std::size_t unpadded = 4 * (n / 3) + (n % 3 == 1 ? 2 : n % 3 == 2 ? 3 : 0);
  std::size_t padCount = 0;
  if (n != 0 && pad && blockSize > 1 && unpadded % blockSize != 0) {
    padCount = blockSize - unpadded % blockSize;
  }
  FUZZ_CHECK(encoded.size() == unpadded + padCount);
  for (std::size_t i = 0; i < unpadded; ++i) {
    FUZZ_CHECK(alphabet.find(encoded[i]) != std::string_view::npos);
  }
  for (std::size_t i = unpadded; i < encoded.size(); ++i) FUZZ_CHECK(encoded[i] == padChar);

  // The decoder's length: trailing pads dropped, floor(3k / 4) bytes for the k characters left,
  // one more only for an unpadded short final group.
  std::size_t trailing = 0;
  if (padSet.any()) {
    while (trailing < n && padSet.test(static_cast<unsigned char>(text[n - 1 - trailing]))) {
      ++trailing;
    }
  }
  const std::size_t k = n - trailing;
  FUZZ_CHECK(decoded.size() == 3 * k / 4 ||
             (decoded.size() == 3 * k / 4 + 1 && trailing == 0 && k % 4 != 0));

  std::bitset<256> inAlphabet;
  for (const char c : alphabet) inAlphabet.set(static_cast<unsigned char>(c));
  const bool distinct = inAlphabet.count() == 64;
  const bool padsOutside = (inAlphabet & padSet).none();
  const bool padsDropped = padCount == 0 || padSet.test(static_cast<unsigned char>(padChar));
  if (distinct && padsOutside && padsDropped) {
    FUZZ_CHECK(CustomBase64Decode(encoded, alphabet, padSet) == text);
  }
  return 0;
}
