// Every case of the shared table of command cases, run through zelvora-cli as a process: the
// source pane on standard input, the target pane's bytes exactly on standard output, the
// message or the error box's text on standard error after the program's name, and the exit status
// (0 done, 1 refused, 2 error, 64 for a button that has no command-line form).

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Help.h"
#include "codecs/ConvBaseX.h"
#include "commands/CommandTable.h"
#include "tests/support/CommandCases.h"
#include "tests/support/Process.h"

namespace zelvora {
namespace {

struct CommandLineRun {
  ChildResult child;
  std::string out, err;
};

CommandLineRun runCli(std::vector<std::string> arguments, std::string_view input) {
  TempDir dir;
  arguments.insert(arguments.begin(), ZELVORA_CLI_PATH);
  EXPECT_TRUE(WriteFile(dir.file("in"), input));
  CommandLineRun run;
  run.child = RunProgram(arguments, dir.file("in"), dir.file("out"), dir.file("err"));
  run.out = ReadFile(dir.file("out"));
  run.err = ReadFile(dir.file("err"));
  return run;
}

int exitStatusOf(Outcome outcome) {
  return outcome == Outcome::done ? 0 : outcome == Outcome::refused ? 1 : 2;
}

// Standard error holds `said`, then at most one line more: the command line's note on a line break
// (or, under a refusal, a zero byte) of the source, which names the first one's position. A source
// without one gets no note. (CliMessages_test checks the notes' words.)
void expectSaidAndAtMostANote(const std::string& err, const std::string& said,
                              std::string_view source, bool refused) {
  ASSERT_TRUE(err.starts_with(said)) << err;
  const std::string rest = err.substr(said.size());
  if (rest.empty()) return;
  const std::size_t at = source.find_first_of(refused ? std::string_view("\r\n\0", 3) : "\r\n");
  ASSERT_NE(at, std::string_view::npos) << "a note on a source without a line break: " << rest;
  EXPECT_TRUE(rest.starts_with("zelvora-cli: ")) << rest;
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
  EXPECT_NE(rest.find(" byte " + std::to_string(at + 1) + ","), std::string::npos) << rest;
}

TEST(CliCases, EveryCaseThroughTheProcess) {
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(testing::Message() << c.command << ": " << c.name);
    const Command& row = RowOf(c.command);
    if (row.name.empty()) {
      const CommandLineRun run = runCli({std::string(row.button)}, "");
      EXPECT_EQ(run.child.status, 64);
      EXPECT_EQ(run.out, "");
      continue;
    }
    std::vector<std::string> arguments;
    if (c.keyField != kDefaultKeyField)
      arguments.insert(arguments.end(), {"--key", std::string(c.keyField)});
    if (!c.rc4Key.empty()) arguments.insert(arguments.end(), {"--rc4-key", std::string(c.rc4Key)});
    arguments.emplace_back(row.name);
    const std::string source(row.source != Pane::none ? SourceOf(c) : "");
    const CommandLineRun run = runCli(arguments, source);

    if (c.expect == Expect::adapterAddress) {
      if (run.child.status == 2) {
        EXPECT_EQ(run.err, "zelvora-cli: " + CodePageToUtf8(NoAdapterErrorText()) + "\n");
        EXPECT_EQ(run.out, "");
      } else {
        EXPECT_EQ(run.child.status, 0) << run.err;
        EXPECT_TRUE(IsAdapterAddress(run.out)) << run.out;
      }
      continue;
    }
    EXPECT_EQ(run.child.status, exitStatusOf(OutcomeOf(c))) << run.err;
    EXPECT_EQ(run.out, c.expect == Expect::writes ? c.result : "");
    const std::optional<std::string_view> message = MessageOf(c);
    // Every message with the program's name before it.
    const std::string said = message ? "zelvora-cli: " + std::string(*message) + "\n"
                             : c.expect == Expect::fails
                                 ? "zelvora-cli: " + CodePageToUtf8(c.result) + "\n"
                                 : "";
    expectSaidAndAtMostANote(run.err, said, source, OutcomeOf(c) == Outcome::refused);
  }
}

// --list names every row that has a command-line form, in the table's order, one a line: name,
// caption and panes, separated by tabs; a last line, after "# ", says which digits are the tool's
// own.
TEST(CliCases, ListNamesEveryCommandInTableOrder) {
  const CommandLineRun run = runCli({"--list"}, "");
  ASSERT_EQ(run.child.status, 0);
  std::vector<std::string> lines, names, notes;
  std::istringstream listed(run.out);
  for (std::string line; std::getline(listed, line);) {
    if (line.starts_with("# ")) {
      notes.push_back(line);
      continue;
    }
    EXPECT_TRUE(notes.empty()) << "a command after the note: " << line;
    lines.push_back(line);
    names.push_back(line.substr(0, line.find('\t')));
  }
  EXPECT_EQ(notes, std::vector<std::string>{"# " + std::string(cli::kOwnDigitsNote)});
  std::vector<std::string> expected;
  for (const Command& row : CommandTable()) {
    if (!row.name.empty()) expected.emplace_back(row.name);
  }
  EXPECT_EQ(names, expected);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "base64-encode\tto Base64\tupper -> lower"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "mac-address\tMac Address\tnone -> upper"),
            lines.end());
}

}  // namespace
}  // namespace zelvora
