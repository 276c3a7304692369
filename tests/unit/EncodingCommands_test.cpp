// The encoding commands' rows run by the runner against a front end that only records: what
// each writes, the checks that refuse, the errors shown, and the last-job line.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/commands/CommandTable.h"
#include "app/commands/Runner.h"
#include "tests/support/RecordingFrontEnd.h"

namespace zelvora {
namespace {

using namespace std::string_literals;

// The front end is returned whole along with the outcome, so a test can look at panes, messages,
// errors, the write count and the last-job line after the command has ended.
struct CommandRun {
  Outcome outcome;
  RecordingFrontEnd frontEnd;
};

// Runs one command by its table name with the source text in the pane its row reads from. An
// unknown name is a test failure and comes back as Outcome::failed, so the null row is not
// dereferenced.
CommandRun run(std::string_view name, const std::string& source) {
  const Command* command = FindCommand(name);
  EXPECT_NE(command, nullptr) << name;
  CommandRun result{Outcome::failed, {}};
  if (command == nullptr) return result;
  // Panes and last-job line start with recognisable texts, so a row that expects "" proves the
  // target was emptied and not just left alone.
  result.frontEnd.upper = "upper";
  result.frontEnd.lower = "lower";
  result.frontEnd.lastJob = "previous job";
  // Must follow the two pane seeds, which would otherwise overwrite the source text.
  result.frontEnd.pane(command->source) = source;
  CommandEnvironment environment = MakeEnvironment("key");
  result.outcome = RunCommand(*command, result.frontEnd, environment);
  return result;
}

// One run of each command: the pane it writes and the last-job line it sets (the decimal-
// direction commands set none, so the line keeps the previous command's text).
struct CommandCase {
  const char* command;
  std::string source;
  Pane target;
  std::string written;
  const char* lastJob;
};
// "Hi" is 0x48 0x69, and its half bytes 4, 8, 6, 9 counted from "A" give "EIGJ". A text of spaces
// passes the Base32 check and writes an empty result.
const CommandCase kCommandRuns[] = {
    {"base16-encode", "Hi", Pane::decode, "EIGJ", "16진수 인코딩"},
    {"base16-decode", "EI GJ", Pane::encode, "Hi", "16진수 디코딩"},
    {"base8-encode", "Hi", Pane::decode, "CCAGEE==", "8진수 인코딩"},
    {"base8-decode", "CCAGEE==", Pane::encode, "Hi", "8진수 디코딩"},
    {"base32-encode", "hello", Pane::decode, "NBSWYbDP", "32진수 인코딩"},
    {"base32-decode", "NBSWYbDP", Pane::encode, "hello", "32진수 디코딩"},
    {"base32-decode", "   ", Pane::encode, "", "32진수 디코딩"},
    {"int-to-binary", "256", Pane::decode, "00000001 00000000", "10진수를 2진수로 인코딩"},
    {"int-to-octal", "512", Pane::decode, "001 000", "10진수를 8진수로 인코딩"},
    {"int-to-hexa", "4294967296", Pane::decode, "01 00 00 00 00", "10진수를 16진수로 인코딩"},
    {"binary-to-int", "101", Pane::encode, "05", "previous job"},
    {"octal-to-int", "777", Pane::encode, "511", "previous job"},
    {"hexa-to-int", "12 34", Pane::encode, "4660", "previous job"},
    {"uu-encode", "Cat", Pane::decode, "#0V%T", "UU 인코딩"},
    {"uu-decode", "#0V%T\r\n", Pane::encode, "Cat", "UU 디코딩"},
    {"url-encode", "a b\xB0\xA1", Pane::decode, "a+b%B0%A1", "URL 인코딩"},
    {"url-decode", "a+b%B0%A1", Pane::encode, "a b\xB0\xA1", "URL 디코딩"},
    {"utf8-encode", "\xB0\xA1", Pane::decode, "%EA%B0%80", "UTF8 인코딩"},
    {"utf8-decode", "%EA%B0%80", Pane::encode, "\xB0\xA1", "UTF8 디코딩"},
    // Malformed UTF-8 still writes: the upper pane is emptied.
    {"utf8-decode", "%EA%B0", Pane::encode, "", "UTF8 디코딩"},
    {"utf8-decode", "%F0%9F%98%80", Pane::encode, "", "UTF8 디코딩"},
};

TEST(EncodingCommands, WriteTheTargetAndTheLastJob) {
  for (const auto& c : kCommandRuns) {
    SCOPED_TRACE(std::string(c.command) + " on " + c.source);
    CommandRun r = run(c.command, c.source);
    EXPECT_EQ(r.outcome, Outcome::done);
    EXPECT_EQ(r.frontEnd.pane(c.target), c.written);
    // Exactly one write: a command that also touched its source pane, or wrote the target twice,
    // would fail here.
    EXPECT_EQ(r.frontEnd.paneWrites, 1);
    EXPECT_EQ(r.frontEnd.lastJob, c.lastJob);
    EXPECT_TRUE(r.frontEnd.messages.empty());
  }
}

// Texts the checks refuse, with the message shown; nothing is written.
struct RefusalCase {
  const char* command;
  std::string source;
  const char* message;
};
// The command checks are narrower than the decoders behind them: Base16Decode drops a lone last
// digit, but a line break or a letter past "P" is refused here. The digits stop at "P" for Base16
// and "H" for Base8. Lower-case "ff" is refused as hexadecimal, and the empty uu-decode text is
// stopped before UUDecode could throw.
const RefusalCase kRefusals[] = {
    {"base16-decode", "eigj", "Base16 코드가 아닙니니다."},
    {"base16-decode", "EIGJ\r\n", "Base16 코드가 아닙니니다."},
    {"base16-decode", "Q", "Base16 코드가 아닙니니다."},
    {"base8-decode", "CAC1====", "Base8 코드가 아닙니니다."},
    {"base8-decode", "I", "Base8 코드가 아닙니니다."},
    {"base32-decode", "MFRGG2==", "Base32 코드가 아닙니니다."},  // a standard digit "2"
    {"base32-decode", "mfrgg===", "Base32 코드가 아닙니니다."},
    {"base32-decode", "\xB0\xA1", "Base32 코드가 아닙니니다."},
    {"int-to-binary", "-5", "10진수 코드가 아닙니니다."},
    {"int-to-octal", "1.5", "10진수 코드가 아닙니니다."},
    {"int-to-hexa", "1,000", "10진수 코드가 아닙니니다."},
    {"int-to-hexa", "255\r\n", "10진수 코드가 아닙니니다."},
    {"binary-to-int", "102", "2진수 코드가 아닙니니다."},
    {"octal-to-int", "8", "8진수 코드가 아닙니니다."},
    {"hexa-to-int", "ff", "16진수 코드가 아닙니니다."},
    {"uu-decode", "", "유효한 입력값을 입력해주세요"},
    {"url-encode", "", "유효한 입력값을 입력해주세요"},
};

TEST(EncodingCommands, RefusalsShowTheirMessageAndWriteNothing) {
  for (const auto& c : kRefusals) {
    SCOPED_TRACE(std::string(c.command) + " on " + c.source);
    CommandRun r = run(c.command, c.source);
    EXPECT_EQ(r.outcome, Outcome::refused);
    // Comparing the whole list also catches a second message.
    EXPECT_EQ(r.frontEnd.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(r.frontEnd.paneWrites, 0);
    EXPECT_EQ(r.frontEnd.lastJob, "previous job");
  }
}

// The UU routines' errors reach the error box with the full stop added.
TEST(EncodingCommands, UUErrorsEndTheCommand) {
  // These texts pass the commands' checks and fail inside the routines, so the outcome is failed,
  // not refused, and the text lands in errors instead of messages. 44 characters and a line break
  // make 46 bytes, one over the limit of 45. "b" (0x62) and the carriage return (0x0D) lie outside
  // the length characters 0x21 to 0x61.
  const RefusalCase errors[] = {
      {"uu-encode", std::string(44, 'x') + "\r\n", "UUEncode: String too long."},
      {"uu-decode", "begin 644 x", "UUDecode: Incorrect string format."},
      {"uu-decode", "\r\n#0V%T", "UUDecode: Incorrect string format."},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.command);
    CommandRun r = run(c.command, c.source);
    EXPECT_EQ(r.outcome, Outcome::failed);
    EXPECT_EQ(r.frontEnd.errors, std::vector<std::string>{c.message});
    EXPECT_EQ(r.frontEnd.paneWrites, 0);
    EXPECT_EQ(r.frontEnd.lastJob, "previous job");
  }
}

}  // namespace
}  // namespace zelvora
