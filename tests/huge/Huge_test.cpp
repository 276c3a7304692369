// Every command on 64 MiB of random bytes, of pane text and of a text it takes (its first source
// in the shared table of command cases, repeated), run through zelvora-cli as a process and
// through the runner in a child process: it completes, or refuses with its row's message, or
// fails with an error box text; both front ends agree; and the child's peak resident memory
// stays bounded: under 12 times the input for the runner; for zelvora-cli, under the input and
// the output and 64 MiB, and without the input for a command that streams its source. The UU and
// radix commands are also run on 16 MiB and on 64 MiB, to see that they refuse or finish in
// linear time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ciphers/UEncrypt.h"
#include "codecs/CodePage.h"
#include "codecs/ConvBaseX.h"
#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "commands/Streaming.h"
#include "tests/support/Bytes.h"
#include "tests/support/CommandCases.h"
#include "tests/support/Process.h"
#include "tests/support/RecordingFrontEnd.h"

namespace zelvora {
namespace {

constexpr std::size_t kMiB = 1 << 20;
constexpr std::size_t kHuge = 64 * kMiB;
constexpr double kMemoryFactor = 12;
// What zelvora-cli may hold beside its input and output: the program, its pieces in flight.
constexpr std::size_t kCommandLineAllowance = 64 * kMiB;

// ---------------------------------------------------------------------------------------------
// The inputs

// Lines of ASCII words, digits, Base64-like and percent-like words and Korean characters
// (CP949), joined by CR LF: what a user pastes into a pane.
std::string paneText(std::size_t size, std::uint64_t seed) {
  const std::vector<std::string> words = {"Zelvora",  "text",    "0123", "QUJD",
                                          "hello",    "+/=",     "%41",  "\xC7\xD1\xB1\xDB",
                                          "\xB0\xA1", "\xBE\xC8"};
  std::mt19937_64 generator(seed);
  std::string text;
  text.reserve(size + 64);
  while (text.size() < size) {
    for (int w = 0; w < 12; ++w) {
      if (w != 0) text += ' ';
      text += words[generator() % words.size()];
    }
    text += "\r\n";
  }
  text.resize(size);
  return text;
}

std::string repeatedTo(std::string_view unit, std::size_t size) {
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  text.resize(size);
  return text;
}

// A text the command takes, from the table of command cases, repeated to `size` bytes; nothing
// for a command that reads no source.
std::optional<std::string> ownInput(const Command& command, std::size_t size) {
  const std::optional<std::string> sample = AcceptedSample(command);
  if (!sample) return std::nullopt;
  return repeatedTo(*sample, size);
}

// ---------------------------------------------------------------------------------------------
// The two front ends

struct CommandRun {
  ChildResult child;
  std::string messages;  // standard error of zelvora-cli, or the runner's message or error
  std::size_t outputBytes = 0;
};

// zelvora-cli with the file as standard input and its output counted through a pipe and thrown
// away.
CommandRun runCommandLine(const Command& command, const std::string& input, const TempDir& dir) {
  const std::string errors = dir.file("stderr");
  CommandRun run;
  int output[2];
  if (pipe(output) != 0) return run;
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(output[1], 1) < 0 || dup2(err, 2) < 0) {
      _exit(120);
    }
    close(output[0]);
    close(output[1]);
    const std::string name(command.name);
    execl(ZELVORA_CLI_PATH, ZELVORA_CLI_PATH, name.c_str(), static_cast<char*>(nullptr));
    _exit(121);
  }
  close(output[1]);
  std::vector<char> buffer(1 << 20);
  for (ssize_t got; (got = read(output[0], buffer.data(), buffer.size())) != 0;) {
    if (got > 0) run.outputBytes += static_cast<std::size_t>(got);
    if (got < 0 && errno != EINTR) break;
  }
  close(output[0]);
  if (pid > 0) run.child = WaitForChild(pid, start);
  run.messages = ReadFile(errors);
  return run;
}

// The runner in a child: the file is the source pane's text; the exit code is the outcome as
// zelvora-cli gives it (0 done, 1 refused, 2 error), or 10 and above when the front end saw
// something a command must not do.
CommandRun runRunner(const Command& command, const std::string& input, const TempDir& dir) {
  const std::string report = dir.file("report");
  CommandRun run;
  run.child = InChild([&] {
    RecordingFrontEnd frontEnd;
    frontEnd.pane(command.source == Pane::none ? Pane::encode : command.source) = ReadFile(input);
    CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());
    const std::string before = frontEnd.lastJob;
    const Outcome outcome = RunCommand(command, frontEnd, environment);
    const std::string said = frontEnd.messages.empty() ? "" : frontEnd.messages.front();
    const std::string shown = frontEnd.errors.empty() ? said : frontEnd.errors.front();
    if (!WriteFile(report, shown)) return 15;
    const bool nothingWritten = frontEnd.writes.empty() && frontEnd.lastJob == before;
    switch (outcome) {
      case Outcome::done:
        if (frontEnd.writes.size() != (command.target == Pane::none ? 0u : 1u)) return 10;
        if (!command.lastJob.empty() && frontEnd.lastJob != command.lastJob) return 11;
        return 0;
      case Outcome::refused:
        return nothingWritten && frontEnd.messages.size() == 1 ? 1 : 12;
      case Outcome::failed:
        return nothingWritten && frontEnd.errors.size() == 1 ? 2 : 13;
      case Outcome::cancelled:
        break;
    }
    return 14;
  });
  run.messages = ReadFile(report);
  return run;
}

// What a refusal of this row may say: the empty-pane message or one of its checks' messages.
bool isRowMessage(const Command& command, std::string_view said) {
  return said == kEmptyPaneMessage ||
         std::any_of(command.checks.begin(), command.checks.end(), [&](const Check& check) {
           return check.accepts != nullptr && said == check.message;
         });
}

// The most zelvora-cli may hold: nothing of a source it streams (only the result, if the row holds
// it), or the source and the result.
double commandLineBound(const Command& command, std::size_t inputSize, std::size_t outputSize) {
  const bool checksSource =
      std::any_of(command.checks.begin(), command.checks.end(), [](const Check& check) {
        return check.accepts != nullptr && check.subject == Check::Subject::sourcePane;
      });
  if (Streams(command) && !checksSource) {
    return static_cast<double>((command.streaming.holdsResult ? outputSize : 0) +
                               kCommandLineAllowance);
  }
  return static_cast<double>(inputSize + outputSize + kCommandLineAllowance);
}

void checkRun(const Command& command, const CommandRun& run, std::size_t inputSize,
              bool commandLine) {
  SCOPED_TRACE(commandLine ? "zelvora-cli" : "runner");
  ASSERT_GE(run.child.status, 0) << "killed by a signal";
  ASSERT_LE(run.child.status, 2) << "exit " << run.child.status;
  std::string said = run.messages;
  if (commandLine) {
    EXPECT_TRUE(said.empty() || said.starts_with("zelvora-cli: ")) << said;
    if (said.starts_with("zelvora-cli: ")) said.erase(0, 13);
    if (!said.empty() && said.back() == '\n') said.pop_back();
  }
  if (run.child.status == 1) {
    EXPECT_TRUE(isRowMessage(command, said)) << said;
  }
  if (run.child.status == 2) {
    EXPECT_FALSE(said.empty());
  }
  const double bound = commandLine ? commandLineBound(command, inputSize, run.outputBytes)
                                   : kMemoryFactor * static_cast<double>(inputSize);
  EXPECT_LT(static_cast<double>(run.child.peakBytes), bound)
      << "peak resident memory " << run.child.peakBytes / kMiB << " MiB";
  std::printf("  %-16s %-11s %5.1f s  peak %4zu MiB of %4.0f  exit %d\n",
              std::string(command.name).c_str(), commandLine ? "zelvora-cli" : "runner",
              run.child.seconds, run.child.peakBytes / kMiB, bound / kMiB, run.child.status);
}

// Every row that reads a pane (or speaks) and has a command-line name.
std::vector<std::string> commandNames() {
  std::vector<std::string> names;
  for (const Command& command : CommandTable()) {
    const bool runs = command.action == Action::showMessage ||
                      (command.action == Action::transform && command.transform != nullptr);
    if (!command.name.empty() && runs) names.emplace_back(command.name);
  }
  return names;
}

class HugeInput : public testing::TestWithParam<std::string> {};

TEST_P(HugeInput, CompletesOrRefusesWithBoundedMemory) {
  const Command& command = *FindCommand(GetParam());
  TempDir dir;
  struct Kind {
    const char* name;
    std::function<std::optional<std::string>()> make;
  };
  const Kind kinds[] = {
      {"random bytes", [] { return std::optional(RandomBytes(kHuge, 1)); }},
      {"pane text", [] { return std::optional(paneText(kHuge, 2)); }},
      {"its own input", [&] { return ownInput(command, kHuge); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string input = dir.file("input");
    // Made in a child, so that this process stays small for the children that measure.
    const ChildResult made = InChild([&] {
      const std::optional<std::string> bytes = kind.make();
      if (!bytes) return 3;
      return WriteFile(input, *bytes) ? 0 : 4;
    });
    if (made.status == 3) continue;
    ASSERT_EQ(made.status, 0);
    const std::size_t size = std::filesystem::file_size(input);
    std::printf(" %s, %zu MiB:\n", kind.name, size / kMiB);

    const CommandRun viaCommandLine = runCommandLine(command, input, dir);
    checkRun(command, viaCommandLine, size, true);
    const CommandRun viaRunner = runRunner(command, input, dir);
    checkRun(command, viaRunner, size, false);
    EXPECT_EQ(viaCommandLine.child.status, viaRunner.child.status) << "the front ends disagree";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, HugeInput, testing::ValuesIn(commandNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// A row that checks its source a byte at a time refuses a file whose first byte it refuses at the
// file's first piece: the file is mapped, and the pages behind that piece are never read, so the
// refusal of 1 GiB costs the memory of a refusal of a few bytes. The file is sparse (no disk),
// but every page of it read would count in the peak resident memory.
TEST(HugeRefusal, AFileRefusedAtItsFirstByteIsReadNoFurther) {
  constexpr std::size_t kFileSize = std::size_t{1} << 30;
  TempDir dir;
  const std::string input = dir.file("input");
  ASSERT_TRUE(WriteFile(input, "!"));
  std::filesystem::resize_file(input, kFileSize);
  for (const Command& command : CommandTable()) {
    const Check& first = command.checks[0];
    if (command.name.empty() || first.accepts == nullptr ||
        first.subject != Check::Subject::sourcePane || !first.bytewise) {
      continue;
    }
    SCOPED_TRACE(command.name);
    const CommandRun run = runCommandLine(command, input, dir);
    EXPECT_EQ(run.child.status, 1);
    EXPECT_EQ(run.messages, "zelvora-cli: " + std::string(first.message) + "\n");
    EXPECT_LT(run.child.peakBytes, kCommandLineAllowance)
        << "peak resident memory " << run.child.peakBytes / kMiB << " MiB";
  }
}

// ---------------------------------------------------------------------------------------------
// UU and radix: refuse or finish in linear time. Each is run through zelvora-cli on 16 MiB and on
// 64 MiB of the same kind of input, and the times are printed. Nothing here asserts a speed: a
// conversion that is not linear on such input takes hours, and the test's time limit ends it.

struct Scaling {
  const char* name;
  const char* command;
  std::function<std::string(std::size_t)> input;
  int exitStatus;         // what the command does with both sizes
  std::string_view said;  // the start of what it says on standard error, if anything
};

void PrintTo(const Scaling& scaling, std::ostream* out) {
  *out << scaling.name;
}

class LinearTime : public testing::TestWithParam<Scaling> {};

TEST_P(LinearTime, RefusesOrFinishesInLinearTime) {
  const Scaling& c = GetParam();
  const Command& command = *FindCommand(c.command);
  ASSERT_FALSE(command.name.empty());
  TempDir dir;
  double seconds[2] = {0, 0};
  const std::size_t sizes[2] = {16 * kMiB, kHuge};
  for (int s = 0; s < 2; ++s) {
    const std::string input = dir.file("input");
    ASSERT_EQ(InChild([&] { return WriteFile(input, c.input(sizes[s])) ? 0 : 4; }).status, 0);
    const CommandRun run = runCommandLine(command, input, dir);
    EXPECT_EQ(run.child.status, c.exitStatus) << run.messages;
    EXPECT_TRUE(c.said.empty() || run.messages.starts_with("zelvora-cli: " + std::string(c.said)))
        << run.messages;
    EXPECT_LT(static_cast<double>(run.child.peakBytes),
              kMemoryFactor * static_cast<double>(sizes[s]));
    seconds[s] = run.child.seconds;
  }
  std::printf("  %s: %.2f s on 16 MiB, %.2f s on 64 MiB\n", c.name, seconds[0], seconds[1]);
}

std::string zerosThen(std::string_view digits, std::size_t size) {
  std::string text(size - digits.size(), '0');
  return text += digits;
}

const Scaling kScalings[] = {
    {"uu_encode_refuses", "uu-encode", [](std::size_t n) { return RandomBytes(n, 7); }, 2,
     "UUEncode: String too long."},
    {"uu_decode_line_and_more", "uu-decode",
     [](std::size_t n) { return repeatedTo("M" + UUEncodeGroups(RandomBytes(45, 8)) + "\r\n", n); },
     0, ""},
    {"int_to_binary_too_long", "int-to-binary",
     [](std::size_t n) { return repeatedTo("1234567890", n); }, 1,
     CheckMessage("int-to-binary", 1)},
    {"int_to_hexa_leading_zeros", "int-to-hexa", [](std::size_t n) { return zerosThen("4660", n); },
     0, ""},
    {"int_to_octal_spaces", "int-to-octal",
     [](std::size_t n) { return repeatedTo(" ", n - 3) + "511"; }, 0, ""},
    {"binary_to_int_too_long", "binary-to-int", [](std::size_t n) { return repeatedTo("10", n); },
     1, CheckMessage("binary-to-int", 1)},
    {"octal_to_int_leading_zeros", "octal-to-int",
     [](std::size_t n) { return zerosThen("777", n); }, 0, ""},
    {"hexa_to_int_too_long", "hexa-to-int", [](std::size_t n) { return repeatedTo("9F ", n); }, 1,
     CheckMessage("hexa-to-int", 1)},
};

INSTANTIATE_TEST_SUITE_P(UUAndRadix, LinearTime, testing::ValuesIn(kScalings),
                         [](const testing::TestParamInfo<Scaling>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zelvora
