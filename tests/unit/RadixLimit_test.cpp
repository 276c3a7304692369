// The radix commands' length limit, the same both ways: the largest number they take, 2^262144 - 1,
// converts from decimal to binary, octal and hexadecimal and back to itself, and one more is
// refused by the length check of either direction (and by the routines' own guard). The decimal
// digits of the powers of two come from OpenSSL's BIGNUM, an implementation of its own.

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <memory>
#include <string>
#include <vector>

#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "tests/support/Messages.h"
#include "tests/support/RecordingFrontEnd.h"

namespace zelvora {
namespace {

// The decimal digits of 2^bits, less one when `lessOne`.
std::string decimalPowerOfTwo(std::size_t bits, bool lessOne) {
  const std::unique_ptr<BIGNUM, decltype(&BN_free)> value(BN_new(), BN_free);
  EXPECT_TRUE(value && BN_set_bit(value.get(), static_cast<int>(bits)) == 1);
  if (lessOne) {
    EXPECT_EQ(BN_sub_word(value.get(), 1), 1);
  }
  char* digits = BN_bn2dec(value.get());
  EXPECT_NE(digits, nullptr);
  std::string text = digits != nullptr ? digits : "";
  OPENSSL_free(digits);
  return text;
}

// `unit` n times over, joined by single spaces.
std::string groups(std::string_view first, std::string_view unit, std::size_t n) {
  std::string text(first);
  for (std::size_t i = 0; i < n; ++i) (text += text.empty() ? "" : " ") += unit;
  return text;
}

struct Radix {
  const char* name;
  int radix;
  std::string_view toRadix, toDecimal;  // the rows of the two directions
  std::string largest;                  // 2^262144 - 1 in the radix, no spaces
  std::string largestWritten;           // as the decimal direction's partner writes it
  std::string onePast;                  // 2^262144 in the radix
};

std::vector<Radix> radixes() {
  static_assert(kRadixMaxBits == 262144);
  return {
      {"binary", 2, "int-to-binary", "binary-to-int", std::string(262144, '1'),
       groups("", "11111111", 32768), "1" + std::string(262144, '0')},
      // 262144 bits are one bit and 87381 octal digits; the text is padded to 87384 digits.
      {"octal", 8, "int-to-octal", "octal-to-int", "1" + std::string(87381, '7'),
       groups("001", "777", 87381 / 3), "2" + std::string(87381, '0')},
      {"hexadecimal", 16, "int-to-hexa", "hexa-to-int", std::string(65536, 'F'),
       groups("", "FF", 32768), "1" + std::string(65536, '0')},
  };
}

struct RowRun {
  Outcome outcome;
  std::string written;
  std::vector<std::string> messages;
};

RowRun run(std::string_view command, std::string source) {
  const Command& row = RowOf(command);
  RecordingFrontEnd frontEnd;
  frontEnd.pane(row.source) = std::move(source);
  CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());
  const Outcome outcome = RunCommand(row, frontEnd, environment);
  return {outcome, frontEnd.pane(row.target), frontEnd.messages};
}

TEST(RadixLimit, TheLargestNumberConvertsBothWaysAndBack) {
  const std::string largestDecimal = decimalPowerOfTwo(kRadixMaxBits, true);
  ASSERT_EQ(largestDecimal.size(), 78914u);
  for (const Radix& r : radixes()) {
    SCOPED_TRACE(r.name);
    const RowRun there = run(r.toRadix, "000 " + largestDecimal);
    ASSERT_EQ(there.outcome, Outcome::done) << testing::PrintToString(there.messages);
    EXPECT_EQ(there.written, r.largestWritten);
    const RowRun back = run(r.toDecimal, there.written);
    ASSERT_EQ(back.outcome, Outcome::done) << testing::PrintToString(back.messages);
    EXPECT_EQ(back.written, largestDecimal);

    // The largest digit text, leading zeros and spaces not counted, gives the decimal number
    // that the other direction takes.
    const RowRun ungrouped = run(r.toDecimal, "0 0 " + r.largest);
    ASSERT_EQ(ungrouped.outcome, Outcome::done) << testing::PrintToString(ungrouped.messages);
    EXPECT_EQ(ungrouped.written, largestDecimal);
    EXPECT_TRUE(IsRadixTextWithinLimit(ungrouped.written, 10));
  }
}

TEST(RadixLimit, OneMoreIsRefusedByTheLengthCheckOfEitherDirection) {
  const std::string onePastDecimal = decimalPowerOfTwo(kRadixMaxBits, false);
  ASSERT_EQ(onePastDecimal.size(), 78914u) << "the bound falls among the numbers of 78914 digits";
  for (const Radix& r : radixes()) {
    SCOPED_TRACE(r.name);
    const RowRun decimal = run(r.toRadix, onePastDecimal);
    EXPECT_EQ(decimal.outcome, Outcome::refused);
    EXPECT_EQ(decimal.messages, std::vector<std::string>{std::string(CheckMessage(r.toRadix, 1))});
    const RowRun digits = run(r.toDecimal, r.onePast);
    EXPECT_EQ(digits.outcome, Outcome::refused);
    EXPECT_EQ(digits.messages, std::vector<std::string>{std::string(CheckMessage(r.toDecimal, 1))});
  }
}

// Called directly, the routines refuse such numbers themselves rather than spend quadratic time.
TEST(RadixLimit, TheRoutinesGuardTheSameBound) {
  const std::string onePastDecimal = decimalPowerOfTwo(kRadixMaxBits, false);
  for (const Radix& r : radixes()) {
    SCOPED_TRACE(r.name);
    try {
      IntToRadix(onePastDecimal, r.radix);
      ADD_FAILURE() << "converted a number past the bound";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "IntToRadix: Number too long");
    }
    try {
      RadixToInt(r.onePast, r.radix);
      ADD_FAILURE() << "converted a number past the bound";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "RadixToInt: Number too long");
    }
    EXPECT_NO_THROW(RadixToInt(r.largest, r.radix));
  }
  EXPECT_THROW(IntToRadix(std::string(100000, '9'), 16), Error) << "refused by its length alone";
}

// Spaces and leading zeros are not counted; a text of nothing but them is the number 0.
TEST(RadixLimit, CountsSignificantBitsOnly) {
  struct Case {
    const char* name;
    std::string text;
    int radix;
    bool within;
  };
  const Case cases[] = {
      {"empty", "", 16, true},
      {"spaces only", "    ", 2, true},
      {"a million zeros", std::string(1000000, '0'), 10, true},
      {"zeros and spaces before the largest", "0 0 0 " + std::string(65536, 'F'), 16, true},
      {"one hexadecimal 1 more", "1" + std::string(65536, 'F'), 16, false},
      {"the top octal digit counts its bits", "3" + std::string(87381, '7'), 8, false},
      {"binary one bit more", std::string(262145, '1'), 2, false},
      {"decimal of 78913 digits always fits", std::string(78913, '9'), 10, true},
      {"decimal of 78915 digits never", "1" + std::string(78914, '0'), 10, false},
      {"another radix", "1", 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsRadixTextWithinLimit(c.text, c.radix), c.within);
  }
}

}  // namespace
}  // namespace zelvora
