// The command table and the one flow of the runner, through a front end that records what the
// user would see.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "codecs/Error.h"
#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "tests/support/RecordingFrontEnd.h"

namespace zelvora {
namespace {

// Each row is found by its button and by its command-line name; only the window's own buttons
// (About, homepage, exit) have no command-line form.
TEST(CommandTable, EveryButtonHasOneRowAndEveryNameIsUnique) {
  std::set<std::string_view> buttons, names;
  for (const Command& command : CommandTable()) {
    EXPECT_TRUE(buttons.insert(command.button).second) << command.button;
    const bool shellButton = command.action == Action::showAbout ||
                             command.action == Action::openHomepage ||
                             command.action == Action::closeWindow;
    EXPECT_EQ(command.name.empty(), shellButton) << command.button;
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
  EXPECT_EQ(FindCommand("no-such-command"), nullptr);
}

// A check marked bytewise is run on each piece of a streamed source as it is read; were it to
// accept a text whose bytes it refuses one by one (or the reverse), a streamed command would
// refuse what the button accepts. Every byte alone, every pair, and texts of accepted bytes.
TEST(CommandTable, ABytewiseCheckAcceptsExactlyTheTextsOfBytesItAccepts) {
  for (const Command& command : CommandTable()) {
    for (const Check& check : command.checks) {
      if (check.accepts == nullptr || !check.bytewise) continue;
      SCOPED_TRACE(testing::Message() << command.name << ": " << check.message);
      EXPECT_EQ(check.subject, Check::Subject::sourcePane);
      std::string accepted;
      bool acceptsByte[256];
      for (int b = 0; b < 256; ++b) {
        acceptsByte[b] = check.accepts(std::string(1, static_cast<char>(b)));
        if (acceptsByte[b]) accepted += static_cast<char>(b);
      }
      EXPECT_TRUE(check.accepts(""));
      EXPECT_TRUE(check.accepts(accepted + accepted));
      for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
          const char pair[] = {static_cast<char>(first), static_cast<char>(second)};
          ASSERT_EQ(check.accepts(std::string_view(pair, 2)),
                    acceptsByte[first] && acceptsByte[second])
              << first << " " << second;
        }
      }
    }
  }
}

TEST(Runner, AnErrorOfTheTransformationShowsTheErrorBoxAndChangesNothing) {
  RecordingFrontEnd frontEnd;
  CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());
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
  EXPECT_EQ(frontEnd.lastJob, kLastJobAtStart);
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
