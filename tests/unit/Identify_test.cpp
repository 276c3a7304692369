// "What is this?": which decoders take a text, in which order, with what they make of it. The
// texts are worked examples: RFC 4648's "Hello" in Base64, digits that three radixes read
// (Python's int("0110", 2), 8 and 16 give 6, 72 and 272), "한" (U+D55C) as UTF-8 escapes.

#include "commands/Identify.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "commands/Runner.h"

namespace zelvora {
namespace {

Identification identified(std::string_view text) {
  return IdentifyText(text, MakeEnvironment(DefaultRc4Key()));
}

std::vector<std::string_view> acceptedNames(const Identification& found) {
  std::vector<std::string_view> names;
  for (std::size_t k = 0; k < found.accepted; ++k) names.push_back(found.readings[k].command->name);
  return names;
}

TEST(Identify, TheDecodersThatReadATextAsTextComeFirst) {
  struct Case {
    const char* name;
    std::string_view text;
    // The first of the accepted decoders, in order, and what the first one makes of the text.
    std::vector<std::string_view> first;
    std::string_view preview;
  };
  const Case cases[] = {
      {"Base64 of Hello: Base64's check, then MIME, which takes any text",
       "SGVsbG8=",
       {"base64-decode", "mime-decode"},
       "Hello"},
      {"digits of three radixes: the fewest digits first",
       "0110",
       {"binary-to-int", "octal-to-int", "hexa-to-int"},
       "06"},
      {"UTF-8 escapes", "%ED%95%9C", {"utf8-decode"}, "\xED\x95\x9C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Identification found = identified(c.text);
    const std::vector<std::string_view> accepted = acceptedNames(found);
    ASSERT_GE(accepted.size(), c.first.size());
    EXPECT_EQ(std::vector<std::string_view>(accepted.begin(), accepted.begin() + c.first.size()),
              c.first);
    EXPECT_EQ(found.readings.front().preview, c.preview);
    EXPECT_TRUE(found.readings.front().readsAsText);
    EXPECT_FALSE(found.partial);
  }
}

// Every decoder is read once: the accepted ones first, then the others in the table's order, each
// with what stopped it.
TEST(Identify, EveryOtherDecoderFollowsWithWhatStoppedIt) {
  const Identification found = identified("SGVsbG8=");
  std::size_t decoders = 0;
  for (const Command& row : CommandTable()) {
    if (row.action == Action::transform && row.source == Pane::decode) ++decoders;
  }
  ASSERT_EQ(found.readings.size(), decoders);
  for (std::size_t k = found.accepted; k < found.readings.size(); ++k) {
    EXPECT_NE(found.readings[k].kind, DecoderReading::Kind::accepted);
  }
  const auto readingOf = [&](std::string_view name) {
    for (const DecoderReading& reading : found.readings) {
      if (reading.command->name == name) return reading;
    }
    return DecoderReading{};
  };
  EXPECT_EQ(readingOf("base32-decode").kind, DecoderReading::Kind::refused);
  EXPECT_EQ(readingOf("base32-decode").preview, "Base32 코드가 아닙니니다.");
  EXPECT_EQ(readingOf("url-decode").kind, DecoderReading::Kind::unchanged);
  EXPECT_EQ(readingOf("not-hex-decrypt").kind, DecoderReading::Kind::failed);
}

TEST(Identify, AnEmptyTextIsAcceptedByNone) {
  const Identification found = identified("");
  EXPECT_EQ(found.accepted, 0u);
  EXPECT_EQ(found.readings.front().preview, "유효한 입력값을 입력해주세요");
}

// A long text is tried on its start only, cut at a whole number of digit groups.
TEST(Identify, ALongTextIsTriedOnItsStart) {
  std::string text;
  while (text.size() < 3 * kIdentifiedBytes) text += "QUJD";  // "ABC" in Base64
  text += "!";  // refused by Base64's check, but beyond what is tried
  const Identification found = identified(text);
  EXPECT_TRUE(found.partial);
  EXPECT_EQ(found.tried, kIdentifiedBytes);
  ASSERT_GT(found.accepted, 0u);
  EXPECT_EQ(found.readings.front().command->name, "base64-decode");
  EXPECT_EQ(found.readings.front().preview, "ABCABCABCABCABCABCABCABCABCABCABCABCABCA...");
}

TEST(Identify, APreviewShowsBytesThatAreNoCharacterAsEscapes) {
  struct Case {
    const char* name;
    std::string result;
    std::string preview;
  };
  const Case cases[] = {
      {"text of the code page", "\xC7\xD1 a", "\xED\x95\x9C a"},
      {"line breaks and a tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
      {"a zero byte and DEL", std::string("\0\x7F", 2), "\\x00\\x7F"},
      {"a byte that is no character, then one that is",
       "\xFF"
       "A",
       "\\xFFA"},
      {"a long result is cut", std::string(100, 'z'), std::string(kPreviewCharacters, 'z') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PreviewOf(c.result), c.preview);
  }
}

}  // namespace
}  // namespace zelvora
