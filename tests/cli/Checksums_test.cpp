// zelvora-cli md5 and crc32 over several files, and --check, run as processes beside md5sum
// (coreutils), the peer whose form they write and read: the same lines for the same files, the
// same report and exit status for the same lists. The CRC-32 of each file comes from zlib.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Process.h"

namespace zelvora {
namespace {

struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs the program with standard input from `input` (a file written for it) in `dir`; names are
// absolute, so the working directory does not matter.
Ran runIn(const TempDir& dir, std::vector<std::string> arguments, const std::string& input = "") {
  static int count = 0;
  const std::string tag = std::to_string(++count);
  WriteFile(dir.file(".in" + tag), input);
  const ChildResult child =
      RunProgram(arguments, dir.file(".in" + tag), dir.file(".out" + tag), dir.file(".err" + tag));
  return {child.status, ReadFile(dir.file(".out" + tag)), ReadFile(dir.file(".err" + tag))};
}

std::vector<std::string> cli(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ZELVORA_CLI_PATH);
  return arguments;
}

std::vector<std::string> md5sum(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "/usr/bin/md5sum");
  return arguments;
}

// md5sum's standard error with zelvora-cli's name in place of its own.
std::string asOurs(std::string err) {
  const std::string peer = "/usr/bin/md5sum: ";
  for (std::size_t at = 0; (at = err.find(peer, at)) != std::string::npos;)
    err.replace(at, peer.size(), "zelvora-cli: ");
  return err;
}

using Files = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// Names that md5sum writes escaped, and bytes of every kind.
const Files kAwkwardFiles = {
    {"plain", "abc"},
    {"with space", "Hello\r\n"},
    {"back\\slash", "\xB0\xA1"},
    {"new\nline", std::string("\0\xFF", 2)},
    {"carriage\rreturn", "x"},
    {"both\\and\n", "y"},
    {"empty", ""},
    {"star*", std::string(70000, 'z')},
};

// Writes the files into the folder; `head` followed by their full names.
std::vector<std::string> written(const TempDir& dir, const Files& files,
                                 std::vector<std::string> head = {}) {
  for (const auto& [name, bytes] : files) {
    WriteFile(dir.file(name), bytes);
    head.push_back(dir.file(name));
  }
  return head;
}

TEST(Checksums, Md5OfSeveralFilesIsWhatMd5sumWrites) {
  struct Case {
    const char* name;
    Files files;
  };
  const Case cases[] = {
      {"two plain files", {{"a", "abc"}, {"b", "zelvora\n"}}},
      {"every awkward name", kAwkwardFiles},
      {"the same file twice", {{"twice", "abc"}, {"twice", "abc"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::vector<std::string> names = written(dir, c.files);
    const Ran ours = runIn(dir, cli({"md5"}), "");
    ASSERT_EQ(ours.status, 1) << "md5 of an empty standard input is the button's refusal";
    std::vector<std::string> args = {"md5"};
    args.insert(args.end(), names.begin(), names.end());
    const Ran zelvora = runIn(dir, cli(args));
    const Ran peer = runIn(dir, md5sum(names));
    ASSERT_EQ(peer.status, 0) << peer.err;
    EXPECT_EQ(zelvora.status, 0) << zelvora.err;
    EXPECT_EQ(zelvora.err, "");
    EXPECT_EQ(zelvora.out, peer.out);
  }
}

// One FILE, or standard input, is what the button writes: no name, no line break.
TEST(Checksums, OneFileIsWhatTheButtonWrites) {
  TempDir dir;
  WriteFile(dir.file("a"), "abc");
  for (const auto& args : {cli({"md5", dir.file("a")}), cli({"md5"}), cli({"md5", "-"})}) {
    const Ran r = runIn(dir, args, "abc");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, runIn(dir, md5sum({dir.file("a")})).out.substr(0, 32));
  }
}

// With --text standard input is summed as its text pasted into the pane: "가" and a line break in
// UTF-8 are the CP949 bytes B0 A1 and CR LF. A FILE is summed as its bytes are, so --text with a
// FILE (or with --check) is bad usage rather than another sum.
TEST(Checksums, TextIsSummedAsPastedOnlyFromStandardInput) {
  TempDir dir;
  WriteFile(dir.file("utf8"), "\xEA\xB0\x80\n");
  WriteFile(dir.file("pane"), "\xB0\xA1\r\n");
  const std::string digest = runIn(dir, md5sum({dir.file("pane")})).out.substr(0, 32);
  for (const auto& args : {cli({"--text=UTF-8", "md5"}), cli({"--text=UTF-8", "md5", "-"})}) {
    const Ran r = runIn(dir, args, "\xEA\xB0\x80\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, digest);
  }
  for (const auto& args :
       {cli({"--text=UTF-8", "md5", dir.file("utf8")}),
        cli({"--text=UTF-8", "md5", dir.file("utf8"), dir.file("utf8")}),
        cli({"--text", "crc32", "-", dir.file("utf8")}), cli({"--text=UTF-8", "md5", "--check"})}) {
    const Ran r = runIn(dir, args, "\xEA\xB0\x80\n");
    EXPECT_EQ(r.status, 64) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("zelvora-cli: option '--text' converts standard input only"))
        << r.err;
  }
}

// crc32 writes the button's text, two spaces and the name, escaped as md5sum escapes it.
TEST(Checksums, Crc32OfSeveralFilesOneLineAFile) {
  TempDir dir;
  const std::vector<std::string> args = written(dir, kAwkwardFiles, {"crc32"});
  const Ran r = runIn(dir, cli(args));
  ASSERT_EQ(r.status, 0) << r.err;
  const Ran peer = runIn(dir, md5sum({args.begin() + 1, args.end()}));
  std::size_t at = 0, peerAt = 0;
  for (const auto& [name, bytes] : kAwkwardFiles) {
    SCOPED_TRACE(name);
    const std::size_t end = r.out.find('\n', at), peerEnd = peer.out.find('\n', peerAt);
    ASSERT_NE(end, std::string::npos);
    const std::string line = r.out.substr(at, end - at);
    const std::string peerLine = peer.out.substr(peerAt, peerEnd - peerAt);
    at = end + 1, peerAt = peerEnd + 1;
    const auto crc = static_cast<unsigned long>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016lX", crc);
    const bool escaped = peerLine.starts_with("\\");
    // The name as md5sum writes it: after the backslash mark, the 32 digits and two spaces.
    const std::string peerName = peerLine.substr((escaped ? 1 : 0) + 34);
    EXPECT_EQ(line, (escaped ? "\\" : "") + std::string("CRC32 : ") + digits + "  " + peerName);
  }
  EXPECT_EQ(at, r.out.size());
}

// A file that cannot be read is named; nothing is written, and the status is 74.
TEST(Checksums, AnUnreadableFileWritesNothing) {
  TempDir dir;
  WriteFile(dir.file("a"), "abc");
  WriteFile(dir.file("out"), "earlier");
  const std::string missing = dir.file("missing"), folder = dir.file(".");
  for (const char* command : {"md5", "crc32"}) {
    SCOPED_TRACE(command);
    const Ran r = runIn(dir, cli({command, dir.file("a"), missing, folder}));
    EXPECT_EQ(r.status, 74);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zelvora-cli: " + missing + ": No such file or directory\nzelvora-cli: " +
                         folder + ": Is a directory\n");
    const Ran o = runIn(dir, cli({command, "-o", dir.file("out"), dir.file("a"), missing}));
    EXPECT_EQ(o.status, 74);
    EXPECT_EQ(ReadFile(dir.file("out")), "earlier");
  }
}

// --check against md5sum -c on the same list: the same report, the same warnings and the same
// status. "@" in a list stands for the folder the files are in.
TEST(Checksums, Md5CheckReportsAsMd5sumCheck) {
  struct Case {
    const char* name;
    std::string list;                   // the lines, as md5sum writes them or spoilt
    Files changes;                      // files rewritten after the list was made
    std::vector<std::string> removals;  // files removed after the list was made
  };
  // The MD5 of "abc" and of the alphabet, from RFC 1321's test suite.
  const std::string a = "900150983cd24fb0d6963f7d28e17f72  @/a\n";
  const std::string b = "c3fcd3d76192e4007dfb496cca67e13b  @/b\n";
  const Case cases[] = {
      {"all match", a + b, {}, {}},
      {"a changed file", a + b, {{"b", "changed"}}, {}},
      {"a missing file", a + b, {}, {"a"}},
      {"changed and missing", a + b, {{"a", "x"}}, {"b"}},
      {"a line that is none", a + "no digest here\n" + b, {}, {}},
      {"two lines that are none", "zz\n" + a + "zz\n", {}, {}},
      {"no line at all", "zz\n", {}, {}},
      {"an empty list", "", {}, {}},
      {"blank lines and comments", "\n# made by hand\n" + a + "\n\r\n", {}, {}},
      {"a comment after blanks is none", "  # not a comment\n" + a, {}, {}},
      {"blanks before the digest", "  \t" + a, {}, {}},
      {"CR LF lines", "900150983cd24fb0d6963f7d28e17f72  @/a\r\n", {}, {}},
      {"no line break at the end", a.substr(0, a.size() - 1), {}, {}},
      {"upper-case digits", "900150983CD24FB0D6963F7D28E17F72  @/a\n", {}, {}},
      {"the binary mark", "900150983cd24fb0d6963f7d28e17f72 *@/a\n", {}, {}},
      // (md5sum reads a first line with one space as another form, which md5 does not read.)
      {"one space is no line", b + "900150983cd24fb0d6963f7d28e17f72 @/a\n", {}, {}},
      {"31 digits", "900150983cd24fb0d6963f7d28e17f7  @/a\n" + b, {}, {}},
      {"33 digits", "900150983cd24fb0d6963f7d28e17f722  @/a\n" + b, {}, {}},
      {"a digit that is none", "g00150983cd24fb0d6963f7d28e17f72  @/a\n" + b, {}, {}},
      {"an escaped name", "\\900150983cd24fb0d6963f7d28e17f72  @/a\n" + b, {}, {}},
      {"an unknown escape", "\\900150983cd24fb0d6963f7d28e17f72  @/\\a\n" + b, {}, {}},
      {"a backslash not escaped", "900150983cd24fb0d6963f7d28e17f72  @/\\a\n" + b, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.file("a"), "abc");
    WriteFile(dir.file("b"), "abcdefghijklmnopqrstuvwxyz");
    WriteFile(dir.file("\\a"), "abc");
    std::string list = c.list;
    for (std::size_t at; (at = list.find('@')) != std::string::npos;)
      list.replace(at, 1, dir.file("."));
    WriteFile(dir.file("list"), list);
    for (const auto& [name, bytes] : c.changes) WriteFile(dir.file(name), bytes);
    for (const std::string& name : c.removals) std::remove(dir.file(name).c_str());
    const Ran peer = runIn(dir, md5sum({"-c", dir.file("list")}));
    const Ran zelvora = runIn(dir, cli({"md5", "--check", dir.file("list")}));
    EXPECT_EQ(zelvora.status, peer.status) << zelvora.err;
    EXPECT_EQ(zelvora.out, peer.out);
    EXPECT_EQ(zelvora.err, asOurs(peer.err));
  }
}

// The lists that md5sum writes for awkward names, and those that md5 writes, check as md5sum
// checks them, from a file, from standard input and from two lists at once.
TEST(Checksums, Md5CheckReadsBackEveryName) {
  TempDir dir;
  const std::vector<std::string> names = written(dir, kAwkwardFiles);
  WriteFile(dir.file("list"), runIn(dir, md5sum(names)).out);
  std::vector<std::string> args = {"md5"};
  args.insert(args.end(), names.begin(), names.end());
  WriteFile(dir.file("ours"), runIn(dir, cli(args)).out);
  WriteFile(dir.file("new\nline"), "spoilt");
  const Ran peer = runIn(dir, md5sum({"-c", dir.file("list")}));
  ASSERT_EQ(peer.status, 1);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int lists;  // the report is md5sum's for each list
  };
  const Case cases[] = {
      {"md5sum's list", {"md5", "--check", dir.file("list")}, "", 1},
      {"md5's own list", {"md5", "-c", dir.file("ours")}, "", 1},
      {"from standard input", {"-c", "md5"}, ReadFile(dir.file("list")), 1},
      {"- is standard input", {"md5", "-c", "-"}, ReadFile(dir.file("list")), 1},
      {"two lists", {"md5", "-c", dir.file("list"), dir.file("ours")}, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran r = runIn(dir, cli(c.args), c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.lists == 2 ? peer.out + peer.out : peer.out);
    EXPECT_EQ(r.err, asOurs(c.lists == 2 ? peer.err + peer.err : peer.err));
  }
}

// crc32 --check reads the lines crc32 writes.
TEST(Checksums, Crc32CheckReadsItsOwnLines) {
  TempDir dir;
  const std::vector<std::string> args = written(dir, kAwkwardFiles, {"crc32"});
  WriteFile(dir.file("list"), runIn(dir, cli(args)).out);
  const Ran same = runIn(dir, cli({"crc32", "--check", dir.file("list")}));
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.err, "");
  WriteFile(dir.file("plain"), "abd");
  const Ran changed = runIn(dir, cli({"crc32", "--check", dir.file("list")}));
  EXPECT_EQ(changed.status, 1);
  EXPECT_NE(changed.out.find(dir.file("plain") + ": FAILED\n"), std::string::npos) << changed.out;
  EXPECT_EQ(std::count(changed.out.begin(), changed.out.end(), '\n'), 8);
  EXPECT_EQ(changed.err, "zelvora-cli: WARNING: 1 computed checksum did NOT match\n");
  // An md5 list is no crc32 list.
  WriteFile(dir.file("md5list"), runIn(dir, md5sum({dir.file("plain")})).out);
  const Ran md5List = runIn(dir, cli({"crc32", "-c", dir.file("md5list")}));
  EXPECT_EQ(md5List.status, 1);
  EXPECT_EQ(md5List.out, "");
  EXPECT_EQ(md5List.err, "zelvora-cli: " + dir.file("md5list") +
                             ": no properly formatted checksum lines found\n");
}

}  // namespace
}  // namespace zelvora
