// zelvora-cli run as a process: standard input and output, a terminal, and every way reading and
// writing can fail (standard output full, closed or a pipe closed early; standard input a
// directory or failing partway, with a fault-injection library preloaded; memory running out).

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ciphers/MD5.h"
#include "commands/Runner.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/Messages.h"

namespace zelvora {
namespace {

// ---------------------------------------------------------------------------------------------
// Standard input from where the caller left it, and left at the end of what was read, as the
// standard tools leave it ({ dd bs=7 count=1; zelvora-cli md5; cat; } < file).

TEST(CommandLine, StandardInputIsReadFromItsOffsetAndLeftAtItsEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    off_t offset;
    int status = 0;
  };
  // Hexadecimal digits, which every command below takes.
  std::string input;
  while (input.size() < 10000) input += "0123456789ABCDEF";
  const off_t end = off_t(input.size());
  const Case cases[] = {
      {"read in pieces", {"base64-encode"}, 8},
      {"hashed", {"md5"}, 8},
      {"held whole", {"rc4-decrypt"}, 8},
      {"held whole, from a later page", {"rc4-decrypt"}, 4100},
      {"held whole as text", {"--text", "url-encode"}, 4100},
      {"at its end", {"base64-encode"}, end, 1},
      {"at its end, held whole", {"rc4-decrypt"}, end, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    Process p{c.args, input};
    p.inputOffset = c.offset;
    p.environment = {"LC_ALL=C"};
    const Result r = run(p, work);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out, transformed(c.args.back(), input.substr(std::size_t(c.offset)), "8461",
                                   DefaultRc4Key()));
    }
    EXPECT_EQ(r.inputOffset, end);
  }
}

// A file nearly as large as the address space allowed streams through in pieces: its memory
// does not grow with it (mapped whole, it left too little room for the rest, and a command
// failed with part of its result written).
TEST(CommandLine, AStreamedFileNeedsNoRoomForItsWhole) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  constexpr rlim_t kLimit = rlim_t{256} << 20;
  constexpr int kMiB = 240;
  TempDir work;
  // Random bytes (a run of zeros takes the commands' fast paths, which need less room).
  std::string block(1 << 20, '\0');
  std::mt19937_64 random(20);
  for (char& byte : block) byte = static_cast<char>(random());
  {
    std::ofstream big(work.file("big"), std::ios::binary);
    for (int k = 0; k < kMiB; ++k) big.write(block.data(), std::streamsize(block.size()));
    ASSERT_TRUE(big.good());
  }

  Process encoding{{"utf8-encode", "big", "-o", "/dev/null"}};
  encoding.addressSpace = kLimit;
  const Result encoded = run(encoding, work);
  EXPECT_EQ(encoded.status, 0) << encoded.err;
  EXPECT_EQ(encoded.err, "");

  Process hashing{{"md5", "big"}};
  hashing.addressSpace = kLimit;
  const Result hashed = run(hashing, work);
  MD5Hasher hasher;
  for (int k = 0; k < kMiB; ++k) hasher.update(block);
  EXPECT_EQ(hashed.status, 0) << hashed.err;
  EXPECT_EQ(hashed.out, MD5ToHex(hasher.finish()));
}

// ---------------------------------------------------------------------------------------------
// A result shown on a terminal ends with a line break; in a pipe or a file it stays as it is.

TEST(CommandLine, OneLineBreakAfterAResultOnATerminal) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    Out out;
    std::string expected;
  };
  const Case cases[] = {
      {"a terminal", {"base64-encode"}, "Hello", Out::terminal, "SGVsbG8=\n"},
      {"a result that ends with one", {"base64-decode"}, "QUJDCg==", Out::terminal, "ABC\n"},
      {"a result that ends with CR", {"base64-decode"}, "QUJDDQ==", Out::terminal, "ABC\r\n"},
      {"a pipe", {"base64-encode"}, "Hello", Out::captured, "SGVsbG8="},
      {"a refusal writes nothing", {"base64-encode"}, "", Out::terminal, ""},
      {"a file", {"base64-encode", "-o", "out"}, "Hello", Out::terminal, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    const Result r = run({c.args, c.input, In::file, c.out}, work);
    EXPECT_EQ(r.out, c.expected);
    if (c.args.size() == 3) {
      EXPECT_EQ(ReadFile(work.file("out")), "SGVsbG8=");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Messages and failures: each is told with the program's name, a failed read or write with the
// file and the system's reason, and nothing reaches standard output.

TEST(CommandLine, FailuresAreToldAndNeverSucceed) {
  struct Case {
    const char* name;
    Process process;
    int status;
    std::string said;
  };
  const std::string large(3 << 20, 'A');
  const std::string& preload = kPreload;
  const std::string& asan = kAsanWithPreload;
  const Case cases[] = {
      {"a refusal",
       {{"base64-encode"}, ""},
       1,
       "zelvora-cli: " + std::string(kEmptyPaneMessage) + "\n"},
      {"the key field refused",
       {{"--key", "12 ", "xor-hex-encrypt"}, "abc"},
       1,
       "zelvora-cli: " + std::string(kInvalidKeyMessage) + "\n"},
      {"an error box",
       {{"not-hex-decrypt"}, "9G"},
       2,
       "zelvora-cli: '$9G' is not a valid integer value.\n"},
      {"standard output full",
       {{"base64-encode"}, "Hello", In::file, Out::full},
       74,
       "zelvora-cli: standard output: No space left on device\n"},
      {"standard output closed",
       {{"base64-encode"}, "Hello", In::file, Out::closed},
       74,
       "zelvora-cli: standard output: Bad file descriptor\n"},
      {"a pipe closed early",
       {{"base64-encode"}, large, In::file, Out::pipeClosedEarly, {}, true},
       74,
       "zelvora-cli: standard output: Broken pipe\n"},
      {"--help on a full disk",
       {{"--help"}, "", In::file, Out::full},
       74,
       "zelvora-cli: standard output: No space left on device\n"},
      {"--list on a full disk",
       {{"--list"}, "", In::file, Out::full},
       74,
       "zelvora-cli: standard output: No space left on device\n"},
      {"--version, output closed",
       {{"--version"}, "", In::file, Out::closed},
       74,
       "zelvora-cli: standard output: Bad file descriptor\n"},
      {"standard input a directory",
       {{"md5"}, "", In::directory},
       74,
       "zelvora-cli: standard input: Is a directory\n"},
      {"standard input closed",
       {{"md5"}, "", In::closed},
       74,
       "zelvora-cli: standard input: Bad file descriptor\n"},
      {"a FILE that is missing",
       {{"md5", "missing"}},
       74,
       "zelvora-cli: missing: No such file or directory\n"},
      {"a FILE that is a directory", {{"md5", "."}}, 74, "zelvora-cli: .: Is a directory\n"},
      {"a key file that is missing",
       {{"--key-file", "missing", "xor-hex-encrypt"}},
       74,
       "zelvora-cli: missing: No such file or directory\n"},
      {"a streamed read that fails partway",
       {{"md5"}, large, In::pipe, Out::captured, {preload, asan, "ZELVORA_FAIL_READ_AFTER=131072"}},
       74,
       "zelvora-cli: standard input: Input/output error\n"},
      {"a held read that fails partway",
       {{"base64-decode"},
        large,
        In::pipe,
        Out::captured,
        {preload, asan, "ZELVORA_FAIL_READ_AFTER=1500000"}},
       74,
       "zelvora-cli: standard input: Input/output error\n"},
      {"a mapped file cut short",
       {{"rc4-decrypt"},
        large,
        In::file,
        Out::captured,
        {preload, asan, "ZELVORA_CUT_MAPPED_FILES=1"}},
       74,
       "zelvora-cli: standard input: changed while being read\n"},
      {"a FILE cut short while it is mapped",
       {{"rc4-decrypt", ".input"},
        large,
        In::file,
        Out::captured,
        {preload, asan, "ZELVORA_CUT_MAPPED_FILES=1"}},
       74,
       "zelvora-cli: .input: changed while being read\n"},
      {"a file cut short while it is read in pieces",
       {{"md5"},
        large,
        In::file,
        Out::captured,
        {preload, asan, "ZELVORA_NO_FILE_MAPPINGS=1", "ZELVORA_CUT_READ_FILE_AFTER=1500000"}},
       74,
       "zelvora-cli: standard input: changed while being read\n"},
      {"a file cut short while it is mapped and gone through in pieces",
       {{"md5"}, large, In::file, Out::captured, {preload, asan, "ZELVORA_CUT_MAPPED_FILES=1"}},
       74,
       "zelvora-cli: standard input: changed while being read\n"},
      {"a file cut short under a decoder that checks it whole, mapped",
       {{"base64-decode"},
        large,
        In::file,
        Out::captured,
        {preload, asan, "ZELVORA_CUT_MAPPED_FILES=1"}},
       74,
       "zelvora-cli: standard input: changed while being read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    const Result r = run(c.process, work);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.said);
  }
}

// Without SIGPIPE ignored, a pipe closed early ends the program by that signal, as it ends every
// program that writes to it.
TEST(CommandLine, APipeClosedEarlyEndsTheProgramBySignal) {
  TempDir work;
  const Result r =
      run({{"base64-encode"}, std::string(1 << 20, 'A'), In::file, Out::pipeClosedEarly}, work);
  EXPECT_EQ(r.signal, SIGPIPE);
}

// A source larger than the memory allowed: a command that must hold it says so in words and
// exits 2; a command that streams goes through it.
TEST(CommandLine, MemoryThatRunsOutIsToldInWords) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  constexpr rlim_t kLimit = rlim_t{512} << 20;
  constexpr std::size_t kZeros = std::size_t{640} << 20;
  TempDir work;
  Process holding{{"int-to-binary"}, "1", In::pipe};
  holding.addressSpace = kLimit;
  holding.zeros = kZeros;
  const Result held = run(holding, work);
  EXPECT_EQ(held.status, 2);
  EXPECT_EQ(held.out, "");
  EXPECT_EQ(held.err, "zelvora-cli: Not enough memory to read the text of the source pane.\n");

  Process streaming = holding;
  streaming.args = {"md5"};
  streaming.input = "";
  const Result streamed = run(streaming, work);
  MD5Hasher hasher;
  const std::string zeros(1 << 20, '\0');
  for (std::size_t k = 0; k < kZeros / zeros.size(); ++k) hasher.update(zeros);
  EXPECT_EQ(streamed.status, 0) << streamed.err;
  EXPECT_EQ(streamed.out, MD5ToHex(hasher.finish()));
}

}  // namespace
}  // namespace zelvora
