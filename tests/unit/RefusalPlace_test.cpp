// Where a check's refusal stands, for the rows' own checks. The places are counted by hand.

#include "commands/RefusalPlace.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "commands/CommandTable.h"

namespace zelvora {
namespace {

const Check& checkOf(std::string_view command, std::size_t index) {
  return FindCommand(command)->checks[index];
}

TEST(RefusalPlace, TheFirstByteTheCheckRefuses) {
  struct Case {
    const char* name;
    std::string_view command;
    std::size_t check;
    std::string_view text;
    std::optional<std::size_t> at;
  };
  const Case cases[] = {
      {"a line break ending Base64", "base64-decode", 0, "SGVsbG8=\r\n", 8},
      {"a character outside Base64's digits", "base64-decode", 0, "SG!sbG8=", 2},
      {"a Hangul character in Base64", "base64-decode", 0, "SG\xC7\xD1", 2},
      {"spaces pass, the minus does not", "binary-to-int", 0, "01 10 -1", 6},
      {"the decimal digits' check is the encoders' too", "int-to-binary", 0, "12a", 2},
      {"an accepted text", "base64-decode", 0, "SGVsbG8=", std::nullopt},
      // The key field's check sees the text whole: a line break before which it passes.
      {"the key field's line break", "xor-hex-encrypt", 0, "12\n", 2},
      {"a key field refused before its line break", "xor-hex-encrypt", 0, "x\n", std::nullopt},
      {"a key field refused with no line break", "xor-hex-encrypt", 0, "x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RefusedAt(checkOf(c.command, c.check), c.text), c.at);
  }
}

}  // namespace
}  // namespace zelvora
