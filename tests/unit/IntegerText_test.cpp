// The key field's integer syntax: what it accepts, the value it gives, what it refuses.

#include "commands/IntegerText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zelvora {
namespace {

using namespace std::string_literals;

// Accepted texts: the key field's worked examples, the ends of the
// 32-bit range in both notations, and each hex prefix.
TEST(IntegerText, AcceptsAndGivesTheValue) {
  struct Case {
    const char* name;
    std::string text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"default key", "8461", 8461},
      {"leading space", " 12", 12},
      {"many leading spaces", "    -5", -5},
      {"plus", "+12", 12},
      {"minus zero", "-0", 0},
      {"leading zeros", "007", 7},
      {"largest", "2147483647", 2147483647},
      {"smallest", "-2147483648", INT32_MIN},
      {"dollar", "$FF", 255},
      {"lower-case 0x", "0x1f", 31},
      {"upper-case 0X", "0X1F", 31},
      {"x", "x10", 16},
      {"X", "X10", 16},
      {"mixed-case digits", "$fFfF", 65535},
      {"eight digits, all ones", "$FFFFFFFF", -1},
      {"sign bit alone", "$80000000", INT32_MIN},
      {"minus negates hex", "-$FF", -255},
      {"minus of all ones", "-$FFFFFFFF", 1},
      {"minus of the sign bit wraps", "-$80000000", INT32_MIN},
      {"leading zeros before hex digits", "$0000000001", 1},
      {"leading zero then eight digits", "$0FFFFFFF0", static_cast<std::int32_t>(0xFFFFFFF0)},
      {"spaces, sign, prefix", "  +0x7FFFFFFF", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(IsIntegerText(c.text));
    EXPECT_EQ(IntegerTextValue(c.text), c.value);
  }
}

// Refused texts: the key-field examples, then each rule broken once.
TEST(IntegerText, Refuses) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"space alone", " "},
      {"minus alone", "-"},
      {"plus alone", "+"},
      {"dollar alone", "$"},
      {"0x alone", "0x"},
      {"x alone", "x"},
      {"sign and prefix alone", "-$"},
      {"trailing space", "12 "},
      {"trailing line break", "12\r\n"},
      {"tab first", "\t12"},
      {"line break first", "\r\n12"},
      {"point", "1.5"},
      {"exponent", "1e3"},
      {"one above the largest", "2147483648"},
      {"plus before the smallest's magnitude", "+2147483648"},
      {"one below the smallest", "-2147483649"},
      {"far too large", "99999999999999999999"},
      {"nine significant hex digits", "$100000000"},
      {"nine ones", "$FFFFFFFFF"},
      {"two signs", "--1"},
      {"plus minus", "+-1"},
      {"space after the sign", "- 1"},
      {"sign after the prefix", "$-1"},
      {"two prefixes", "0x$1"},
      {"zero before 0x", "00x1"},
      {"letter past f", "$G"},
      {"space after the prefix", "$ FF"},
      {"hex letter without a prefix", "1F"},
      {"h suffix", "1Fh"},
      {"zero byte", "1\0"s},
      {"CP949 digit-like bytes", "\xA3\xB1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(IsIntegerText(c.text));
    EXPECT_EQ(IntegerTextValue(c.text), std::nullopt);
  }
}

}  // namespace
}  // namespace zelvora
