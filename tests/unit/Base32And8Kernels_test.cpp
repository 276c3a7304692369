// The Base32 and Base8 routines with their kernels against the exact steps they replace for
// whole groups, on random bytes and on digit texts clean and spoilt, with each kernel of the two
// families.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codecs/ConvBaseX.h"
#include "codecs/DigitGroups.h"
#include "tests/support/Bytes.h"
#include "tests/support/EachKernel.h"

namespace zelvora {
namespace {

class Base32Kernels : public EachKernel<kernels::Family::base32> {};
class Base8Kernels : public EachKernel<kernels::Family::base8> {};

// Lengths around the kernels' steps (20 and 24 bytes, 32 and 64 digits) and buffers (2560 and
// 1536 bytes, 4096 digits), and random ones.
std::vector<std::size_t> lengths(std::mt19937& random) {
  std::vector<std::size_t> result;
  for (std::size_t n = 0; n <= 130; ++n) result.push_back(n);
  for (std::size_t n : {1535, 1536, 1537, 2559, 2560, 2561, 2565, 5000, 12289}) result.push_back(n);
  for (int k = 0; k < 50; ++k) result.push_back(random() % 3000);
  return result;
}

// What is sprinkled into digit texts: on average one character in oneIn is replaced.
struct Spoiling {
  const char* name;
  const char* characters;
  int oneIn;
};
const Spoiling kSpoilings[] = {
    {"clean", "", 0},
    {"pads anywhere", "=", 30},
    {"spaces", " ", 50},
    {"digits of the other bases", "Zaf0+/IQ", 40},
    {"outside the alphabet", "-\r\n\t\x80\xFF\x7F", 60},
    {"every kind", "= Zg9\r\x80", 8},
};

std::string spoil(std::string digits, const Spoiling& s, std::mt19937& random) {
  const std::string_view sprinkle = s.characters;
  if (sprinkle.empty()) return digits;
  for (char& c : digits) {
    if (random() % s.oneIn == 0) c = sprinkle[random() % sprinkle.size()];
  }
  return digits;
}

template <typename Encode, typename ExactEncode, typename Decode, typename ExactDecode>
void checkFamily(std::mt19937& random, Encode encode, ExactEncode exactEncode, Decode decode,
                 ExactDecode exactDecode) {
  for (const std::size_t n : lengths(random)) {
    const std::string bytes = RandomBytes(n, random());
    const std::string digits = encode(bytes);
    ASSERT_EQ(digits, exactEncode(bytes)) << "length " << n;
    ASSERT_EQ(decode(digits), bytes) << "length " << n;
    for (const Spoiling& s : kSpoilings) {
      SCOPED_TRACE(s.name);
      const std::string text = spoil(digits, s, random);
      ASSERT_EQ(decode(text), exactDecode(text)) << "text " << text;
    }
  }
}

TEST_P(Base32Kernels, RoutinesGiveTheExactSteps) {
  std::mt19937 random(32);
  checkFamily(random, Base32Encode, kBase32Groups.exactEncode, Base32Decode,
              kBase32Groups.exactDecode);
}

TEST_P(Base8Kernels, RoutinesGiveTheExactSteps) {
  std::mt19937 random(8);
  checkFamily(random, Base8Encode, kBase8Groups.exactEncode, Base8Decode, kBase8Groups.exactDecode);
}

ZELVORA_EACH_KERNEL(Base32Kernels);
ZELVORA_EACH_KERNEL(Base8Kernels);

}  // namespace
}  // namespace zelvora
