// The command table and the one flow of the runner, through a front end that records what the
// user would see.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/commands/CommandTable.h"
#include "app/commands/Runner.h"
#include "codecs/Error.h"
#include "tests/support/RecordingFrontEnd.h"

namespace zelvora {
namespace {

using namespace std::string_literals;

struct Fixture : ::testing::Test {
  RecordingFrontEnd frontEnd;
  CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());

  Outcome run(std::string_view name) {
    const Command* command = FindCommand(name);
    EXPECT_NE(command, nullptr) << name;
    return command == nullptr ? Outcome::failed : RunCommand(*command, frontEnd, environment);
  }
};

TEST(CommandTable, EveryButtonHasOneRowAndEveryNameIsUnique) {
  std::set<std::string_view> buttons, names;
  for (const Command& command : CommandTable()) {
    EXPECT_TRUE(buttons.insert(command.button).second) << command.button;
    if (!command.name.empty()) {
      EXPECT_TRUE(names.insert(command.name).second) << command.name;
      EXPECT_EQ(FindCommand(command.name), &command);
    }
    EXPECT_EQ(FindCommand(command.button), &command);
    // A command never writes its own source pane.
    if (command.source != Pane::none) {
      EXPECT_NE(command.source, command.target) << command.button;
    }
  }
  EXPECT_EQ(buttons.size(), 39u);  // every button of the window but the hidden reserved one
  EXPECT_EQ(names.size(), 36u);
  EXPECT_EQ(FindCommand("no-such-command"), nullptr);
}

TEST_F(Fixture, EncodeRunsFromUpperToLowerAndSetsTheLastJob) {
  frontEnd.upper = "Hello";
  EXPECT_EQ(run("btnEnBase64"), Outcome::done);
  EXPECT_EQ(frontEnd.lower, "SGVsbG8=");
  EXPECT_EQ(frontEnd.upper, "Hello");
  EXPECT_EQ(frontEnd.lastJob, "64진수 인코딩");
  EXPECT_EQ(frontEnd.paneReads, 1) << "the source is read once";
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST_F(Fixture, EmptySourceShowsTheMessageAndChangesNothing) {
  frontEnd.lower = "keep";
  for (std::string_view name : {"base64-encode", "mime-encode"}) {
    SCOPED_TRACE(name);
    frontEnd.messages.clear();
    EXPECT_EQ(run(name), Outcome::refused);
    EXPECT_EQ(frontEnd.messages, std::vector<std::string>{"유효한 입력값을 입력해주세요"});
    EXPECT_EQ(frontEnd.lower, "keep");
    EXPECT_EQ(frontEnd.lastJob, "마지막 작업 :");
  }
}

TEST_F(Fixture, SpacesOrALineBreakAloneAreNotEmpty) {
  for (std::string source : {" "s, "\r\n"s}) {
    frontEnd.upper = source;
    EXPECT_EQ(run("base64-encode"), Outcome::done);
    EXPECT_EQ(frontEnd.lower, source == " " ? "IA==" : "DQo=");
  }
}

TEST_F(Fixture, ARefusedCheckShowsItsMessageAndChangesNothing) {
  frontEnd.upper = "before";
  frontEnd.lower = "QUJD\r\n";
  EXPECT_EQ(run("base64-decode"), Outcome::refused);
  EXPECT_EQ(frontEnd.messages, std::vector<std::string>{"Base64 코드가 아닙니니다."});
  EXPECT_EQ(frontEnd.upper, "before");
  EXPECT_EQ(frontEnd.lastJob, "마지막 작업 :");
}

TEST_F(Fixture, MimeAndXXDecodersTakeAnyText) {
  frontEnd.lower = "QUJD\r\nQUJD";
  EXPECT_EQ(run("mime-decode"), Outcome::done);
  EXPECT_EQ(frontEnd.upper, "\x41\x42\x43\x00\x04\x14\x24\x30"s);
  EXPECT_EQ(frontEnd.lastJob, "MIME 디코딩");
  frontEnd.lower = "EI71";
  EXPECT_EQ(run("xx-decode"), Outcome::done);
  EXPECT_EQ(frontEnd.upper, "ABC");
  EXPECT_EQ(frontEnd.lastJob, "XX 디코딩");
}

TEST_F(Fixture, Seed128AnnouncesAndSetsItsLastJobWhateverThePanesHold) {
  for (auto [name, lastJob] : {std::pair{"btnEnSeed128", "Seed128 대칭키 블록 암호화"},
                               std::pair{"btnDeSeed128", "Seed128 대칭키 블록 복호화"}}) {
    SCOPED_TRACE(name);
    frontEnd.messages.clear();
    EXPECT_EQ(run(name), Outcome::done);
    EXPECT_EQ(frontEnd.messages, std::vector<std::string>{"준비중입니다."});
    EXPECT_EQ(frontEnd.lastJob, lastJob);
    EXPECT_EQ(frontEnd.upper, "");
    EXPECT_EQ(frontEnd.lower, "");
  }
}

TEST_F(Fixture, ShellButtonsLeaveTheLastJobAlone) {
  frontEnd.lastJob = "64진수 인코딩";
  EXPECT_EQ(run("BitBtn15"), Outcome::done);
  EXPECT_EQ(run("BitBtn17"), Outcome::done);
  EXPECT_EQ(run("BitBtn16"), Outcome::done);
  EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"about", "homepage", "close"}));
  EXPECT_EQ(frontEnd.lastJob, "64진수 인코딩");
}

TEST_F(Fixture, AnErrorOfTheTransformationShowsTheErrorBoxAndChangesNothing) {
  const Command failing{.name = "failing",
                        .button = "btnFailing",
                        .source = Pane::encode,
                        .emptyCheck = true,
                        .transform = [](std::string_view, CommandEnvironment&) -> std::string {
                          throw Error("UUDecode: Incorrect string format");
                        },
                        .target = Pane::decode,
                        .lastJob = "never"};
  frontEnd.upper = "x";
  frontEnd.lower = "keep";
  EXPECT_EQ(RunCommand(failing, frontEnd, environment), Outcome::failed);
  EXPECT_EQ(frontEnd.errors, std::vector<std::string>{"UUDecode: Incorrect string format."});
  EXPECT_EQ(frontEnd.lower, "keep");
  EXPECT_EQ(frontEnd.lastJob, "마지막 작업 :");
}

// The "." is added only after a last byte above 0x2E.
TEST(ErrorBoxText, AppendsAFullStopAfterBytesAboveTheFullStop) {
  struct Case {
    const char* name;
    std::string message, shown;
  };
  const Case cases[] = {
      {"letter", "RC4: Invalid key length", "RC4: Invalid key length."},
      {"quote", "'$zz' is not a valid integer value", "'$zz' is not a valid integer value."},
      {"full stop", "Alphabet must contain 64 characters.", "Alphabet must contain 64 characters."},
      {"comma", "a,", "a,"},
      {"exclamation", "a!", "a!"},
      {"space", "a ", "a "},
      {"minus", "a-", "a-"},
      {"solidus is above", "a/", "a/."},
      {"high byte", "a\xB0", "a\xB0."},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorBoxText(c.message), c.shown);
  }
}

}  // namespace
}  // namespace zelvora
