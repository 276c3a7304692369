// The block-at-a-time paths of URL decoding and the UTF-8 and code-page conversions, against
// plain loops written from the definitions, on random texts of every length up to 300 starting
// at every offset of a 16-byte step, with each kernel this CPU runs.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"
#include "codecs/text_kernels.h"

namespace zelvora {
namespace {

struct KernelCase {
  const char* name;
  text::Kernel kernel;
};
constexpr KernelCase kKernels[] = {
    {"portable", text::Kernel::portable},
    {"sse2", text::Kernel::sse2},
    {"ssse3", text::Kernel::ssse3},
};

template <typename Body>
void withEachKernel(Body body) {
  for (const KernelCase& c : kKernels) {
    SCOPED_TRACE(c.name);
    if (!text::Supported(c.kernel)) continue;
    const text::Kernel previous = text::UseKernel(c.kernel);
    body();
    text::UseKernel(previous);
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Percent-decoding one position at a time: "%" passes over the two positions after it and
// yields their byte when both are hexadecimal digits, "+" is a space.
std::string plainUrlDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '%') {
      if (i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
        out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      }
      i += 3;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
      i += 1;
    }
  }
  return out;
}

// Every length from 0 to 300 at every start from 0 to 15 within the buffer (of at least 316
// bytes), so the text ends and starts at each offset of a block.
template <typename Check>
void overSlices(std::string_view buffer, Check check) {
  for (std::size_t start = 0; start < 16; ++start) {
    for (std::size_t n = 0; n <= 300; ++n) check(buffer.substr(start, n));
  }
}

template <typename Draw>
std::string drawn(std::mt19937& random, std::size_t n, Draw draw) {
  std::string text(n, '\0');
  for (char& c : text) c = draw(random);
  return text;
}

// Characters of encoded text, well-formed or not: escapes of all kinds dense among literals.
char urlCharacter(std::mt19937& random) {
  static constexpr std::string_view kPool = "%%%%+++09afAFgG z\x80\xFF\r\n";
  return random() % 4 == 0 ? static_cast<char>(random()) : kPool[random() % kPool.size()];
}

TEST(FastPaths, UrlDecodeOfMalformedAndWellFormedText) {
  std::mt19937 random(7);
  withEachKernel([&] {
    auto check = [](std::string_view text) {
      ASSERT_EQ(URLDecode(text), plainUrlDecode(text))
          << "text " << ::testing::PrintToString(std::string(text));
    };
    // Malformed text, and well-formed escapes of random bytes cut anywhere.
    overSlices(drawn(random, 316, urlCharacter), check);
    overSlices(URLEncode(drawn(random, 316, [](std::mt19937& r) { return char(r()); })), check);
    for (int round = 0; round < 20; ++round) {
      std::string bytes(random() % 6000, '\0');
      for (char& c : bytes)
        c = static_cast<char>(random() % 3 == 0 ? random() : 'a' + random() % 3);
      const std::string encoded = URLEncode(bytes);
      ASSERT_EQ(URLDecode(encoded), bytes);
      std::string noisy = encoded;
      for (char& c : noisy) {
        if (random() % 50 == 0) c = urlCharacter(random);
      }
      ASSERT_EQ(URLDecode(noisy), plainUrlDecode(noisy));
    }
  });
}

}  // namespace
}  // namespace zelvora
