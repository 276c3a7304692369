// zelvora-cli md5 and crc32 over several files, and --check, run as processes beside md5sum
// (coreutils), the peer whose form they write and read: the same lines for the same files, the
// same report and exit status for the same lists. The CRC-32 of each file comes from zlib.

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/Sanitizers.h"

namespace zelvora {
namespace {

using namespace std::string_literals;

// Both programs speak English here, whatever the language of the caller's environment.
[[maybe_unused]] const bool kEnglish = [] {
  unsetenv("LANGUAGE");
  return setenv("LC_ALL", "C.UTF-8", 1) == 0;
}();

struct Ran {
  int status = -1;
  std::string out, err;
  std::size_t peakBytes = 0;  // the peak resident memory
};

// Runs the program with standard input from `input` (a file written for it) in `dir`; names are
// absolute, so the working directory does not matter.
Ran runIn(const TempDir& dir, std::vector<std::string> arguments, const std::string& input = "") {
  static int count = 0;
  const std::string tag = std::to_string(++count);
  WriteFile(dir.file(".in" + tag), input);
  const ChildResult child =
      RunProgram(arguments, dir.file(".in" + tag), dir.file(".out" + tag), dir.file(".err" + tag));
  return {child.status, ReadFile(dir.file(".out" + tag)), ReadFile(dir.file(".err" + tag)),
          child.peakBytes};
}

std::vector<std::string> cli(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ZELVORA_CLI_PATH);
  return arguments;
}

std::vector<std::string> md5sum(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "/usr/bin/md5sum");
  return arguments;
}

bool haveMd5sum() {
  return access("/usr/bin/md5sum", X_OK) == 0;
}

void replaceAll(std::string& text, std::string_view what, std::string_view by) {
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += by.size())
    text.replace(at, what.size(), by);
}

// md5sum's standard error with zelvora-cli's name in place of its own.
std::string asOurs(std::string err) {
  replaceAll(err, "/usr/bin/md5sum: ", "zelvora-cli: ");
  return err;
}

// The 16 digits of crc32's text of `bytes` (zlib's CRC-32, as a 64-bit value).
std::string crcDigits(std::string_view bytes) {
  const auto crc = static_cast<unsigned long>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016lX", crc);
  return digits;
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

// Several FILEs, or the options of md5sum's forms, write md5sum's lines: md5 exactly those of
// md5sum with the same options, crc32 the same lines with its text (its digits alone in a tagged
// line) in the place of each digest.
TEST(Checksums, LinesAreWhatMd5sumWrites) {
  if (!haveMd5sum()) GTEST_SKIP() << "md5sum (coreutils) is not installed";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    Files files;
    std::optional<std::string> input{};  // standard input, given as "-" after the files
  };
  const Case cases[] = {
      {"two plain files", {}, {{"a", "abc"}, {"b", "zelvora\n"}}},
      {"every awkward name", {}, kAwkwardFiles},
      {"the same file twice", {}, {{"twice", "abc"}, {"twice", "abc"}}},
      {"standard input among the files", {}, {{"a", "abc"}}, "zelvora"},
      {"one file, --named", {"--named"}, {{"with space", "abc"}}},
      {"one empty file, --named", {"--named"}, {{"empty", ""}}},
      {"standard input alone, --named", {"--named"}, {}, "abc"},
      {"an empty standard input, --named", {"--named"}, {}, ""},
      {"--tag", {"--tag"}, kAwkwardFiles},
      {"one file, --tag", {"--tag"}, {{"new\nline", "abc"}}},
      {"-z", {"-z"}, kAwkwardFiles},
      {"--zero --tag", {"--zero", "--tag"}, kAwkwardFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> names = written(dir, c.files);
    if (c.input && !c.files.empty()) names.push_back("-");
    // md5sum writes its lines for one file without being asked.
    std::vector<std::string> peerArgs;
    std::copy_if(c.options.begin(), c.options.end(), std::back_inserter(peerArgs),
                 [](const std::string& option) { return option != "--named"; });
    peerArgs.insert(peerArgs.end(), names.begin(), names.end());
    const Ran peer = runIn(dir, md5sum(peerArgs), c.input.value_or(""));
    ASSERT_EQ(peer.status, 0) << peer.err;
    for (const std::string command : {"md5", "crc32"}) {
      SCOPED_TRACE(command);
      ASSERT_EQ(runIn(dir, cli({command}), "").status, 1)
          << "an empty standard input is the button's refusal";
      std::vector<std::string> args = {command};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), names.begin(), names.end());
      const Ran ours = runIn(dir, cli(args), c.input.value_or(""));
      std::string expected = peer.out;
      if (command == "crc32") {
        const bool tagged = std::count(c.options.begin(), c.options.end(), "--tag") > 0;
        Files contents = c.files;
        if (c.input) contents.push_back({"-", *c.input});
        for (const auto& [name, bytes] : contents) {
          const std::string digest = runIn(dir, md5sum({}), bytes).out.substr(0, 32);
          replaceAll(expected, digest, (tagged ? "" : "CRC32 : ") + crcDigits(bytes));
        }
        replaceAll(expected, "MD5 (", "CRC32 (");
      }
      EXPECT_EQ(ours.status, 0) << ours.err;
      EXPECT_EQ(ours.err, "");
      EXPECT_EQ(ours.out, expected);
    }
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
  // An empty FILE alone is an empty pane, which the button refuses (with --named it is summed).
  WriteFile(dir.file("empty"), "");
  const Ran empty = runIn(dir, cli({"md5", dir.file("empty")}));
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.out, "");
  EXPECT_NE(empty.err.find("유효한 입력값을 입력해주세요"), std::string::npos) << empty.err;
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

// The text of each file a list template names: "{a}" is the command's text of the file a
// ("abc"), "{b}" that of b (the alphabet); "{a#}" its digits alone, as a tagged line has them;
// "{a^}" with the digits in the other case, "{a-}" one digit short, "{a+}" one digit more,
// "{a?}" a first digit that is none. "{T}" is the word of a tagged line, "@" the folder of the
// files. The MD5 digests are RFC 1321's test values; the CRC-32 comes from zlib.
std::string expanded(std::string_view list, const std::string& command, const std::string& folder) {
  const bool md5 = command == "md5";
  const std::string a = md5 ? "900150983cd24fb0d6963f7d28e17f72" : crcDigits("abc");
  const std::string b =
      md5 ? "c3fcd3d76192e4007dfb496cca67e13b" : crcDigits("abcdefghijklmnopqrstuvwxyz");
  std::string out;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (list[k] == '@') {
      out += folder;
      continue;
    }
    if (list[k] != '{') {
      out += list[k];
      continue;
    }
    const std::size_t end = list.find('}', k);
    const std::string_view key = list.substr(k + 1, end - k - 1);
    k = end;
    if (key == "T") {
      out += md5 ? "MD5" : "CRC32";
      continue;
    }
    std::string digits = key[0] == 'a' ? a : b;
    switch (key.size() > 1 ? key[1] : ' ') {
      case '#':
        out += digits;
        continue;
      case '^':
        for (char& c : digits) c = static_cast<char>(md5 ? std::toupper(c) : std::tolower(c));
        break;
      case '-':
        digits.pop_back();
        break;
      case '+':
        digits += '2';
        break;
      case '?':
        digits[0] = 'g';
        break;
    }
    out += (md5 ? "" : "CRC32 : ") + digits;
  }
  return out;
}

// The options of md5sum's forms with --check, and those of --check without it, are bad usage
// (64) with md5sum's message; so are all of them with a command that sums nothing.
TEST(Checksums, OptionsWhereTheyMeanNothingAreBadUsage) {
  if (!haveMd5sum()) GTEST_SKIP() << "md5sum (coreutils) is not installed";
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after the command
    std::string said = "";          // empty: md5sum's message for the same options
  };
  const Case cases[] = {
      {"--tag with --check", {"--tag", "-c", "list"}},
      {"--zero before --tag, with --check", {"-c", "--tag", "--zero", "list"}},
      {"--named with --check",
       {"--named", "--check", "list"},
       "the --named option is meaningless when verifying checksums"},
      {"--status without --check", {"--status", "a"}},
      {"-w without --check", {"-w", "a"}},
      {"--strict without --check", {"--strict", "a"}},
      {"--strict before --status", {"--strict", "--status", "a"}},
      {"--warn before --quiet", {"--warn", "--quiet", "a"}},
      {"--ignore-missing after --warn", {"--warn", "--ignore-missing", "a"}},
  };
  const std::string hint = "zelvora-cli: Try 'zelvora-cli --help' for more information.\n";
  TempDir dir;
  WriteFile(dir.file("a"), "abc");
  WriteFile(dir.file("list"), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string said = "zelvora-cli: " + c.said + "\n";
    if (c.said.empty()) {
      const Ran peer = runIn(dir, md5sum(c.args));
      ASSERT_EQ(peer.status, 1);
      said = asOurs(peer.err.substr(0, peer.err.find('\n') + 1));
    }
    for (const std::string command : {"md5", "crc32"}) {
      std::vector<std::string> args = {command};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Ran ours = runIn(dir, cli(args));
      EXPECT_EQ(ours.status, 64);
      EXPECT_EQ(ours.out, "");
      EXPECT_EQ(ours.err, said + hint);
    }
  }
  for (const std::string option : {"--tag", "--named", "-z", "--status", "--ignore-missing"}) {
    const Ran ours = runIn(dir, cli({"base64-encode", option, "a"}));
    EXPECT_EQ(ours.status, 64);
    EXPECT_EQ(ours.err, "zelvora-cli: option '" + std::string(option == "-z" ? "--zero" : option) +
                            "' is for md5 and crc32\n" + hint);
  }
}

// --check against md5sum -c on the same lists, for md5 and for crc32 (whose lists are md5's with
// crc32's text in the place of each digest): the same report, the same warnings and the same
// status, and never a zero byte written.
TEST(Checksums, CheckReportsAsMd5sumCheck) {
  if (!haveMd5sum()) GTEST_SKIP() << "md5sum (coreutils) is not installed";
  struct Case {
    const char* name;
    std::vector<std::string> lists;       // templates of the lines, as md5sum writes them or spoilt
    std::vector<std::string> options{};   // md5sum's, given before --check
    Files changes{};                      // files rewritten after the lists were made
    std::vector<std::string> removals{};  // files (or lists) removed after the lists were made
    bool fromStandardInput = false;       // the one list is standard input, no operand
    std::string listName = "list";        // the first list's name; the others are list2 ...
  };
  const std::string a = "{a}  @/a\n", b = "{b}  @/b\n";
  const std::string tagA = "{T} (@/a) = {a#}\n", tagB = "{T} (@/b) = {b#}\n";
  const std::string missing = "{a}  @/missing\n";
  const std::string wrong = "{a}  @/b\n";
  const Case cases[] = {
      {"all match", {a + b}},
      {"a changed file", {a + b}, {}, {{"b", "changed"}}},
      {"a missing file", {a + b}, {}, {}, {"a"}},
      {"changed and missing", {a + b}, {}, {{"a", "x"}}, {"b"}},
      {"a line that is none", {a + "no digest here\n" + b}},
      {"two lines that are none", {"zz\n" + a + "zz\n"}},
      {"no line at all", {"zz\n"}},
      {"an empty list", {""}},
      {"blank lines and comments", {"\n# made by hand\n" + a + "\n\r\n"}},
      {"a comment after blanks is none", {"  # not a comment\n" + a}},
      {"blanks before the digest", {"  \t" + a}},
      {"CR LF lines", {"{a}  @/a\r\n"}},
      {"no line break at the end", {a.substr(0, a.size() - 1)}},
      {"digits in the other case", {"{a^}  @/a\n"}},
      {"the binary mark", {"{a} *@/a\n"}},
      {"two marks", {"{a} **@/a\n"}},
      {"one space after two is none", {b + "{a} @/a\n"}},
      {"one space throughout", {"{a} @/a\n{b} @/b\n"}},
      {"a tab for the one space", {"{a}\t@/a\n"}},
      {"two spaces after one: the name begins with a space", {"{a} @/a\n" + b}},
      {"nothing after two spaces: the name is a space", {"{a}  \n" + b}},
      {"a digit short", {"{a-}  @/a\n" + b}},
      {"a digit more", {"{a+}  @/a\n" + b}},
      {"a digit that is none", {"{a?}  @/a\n" + b}},
      {"an escaped name", {"\\" + a + b}},
      {"an unknown escape", {"\\{a}  @/\\a\n" + b}},
      {"a backslash not escaped", {"{a}  @/\\a\n" + b}},
      {"a line that is only blanks", {"  \t\n" + a}},
      {"a line far longer than a name", {std::string(100000, 'x') + "\n" + a}},
      {"tagged lines", {tagA + tagB}},
      {"tagged lines with blanks or none around =", {"{T}(@/a)={a#}\n{T} (@/b)\t=  {b#}\n"}},
      {"a tagged line with two spaces before (", {"{T}  (@/a) = {a#}\n" + tagB}},
      {"a tagged line with a blank after the digits", {"{T} (@/a) = {a#} \n" + tagB}},
      {"a tagged line in lower case", {"md5 (@/a) = {a#}\ncrc32 (@/a) = {a#}\n" + tagB}},
      {"a tagged line without (", {"{T} @/a) = {a#}\n" + tagB}},
      {"a tagged line whose name holds ) =", {"{T} (@/b) = x) = {a#}\n" + tagB}},
      {"a tagged line with an empty name", {"{T} () = {a#}\n" + tagB}},
      {"an escaped tagged line", {"\\{T} (@/\\\\a) = {a#}\n"}},
      {"tagged lines do not decide the spacing", {tagA + "{a} @/a\n" + b}},
      {"a name with a zero byte", {"{a}  @/a\0junk\n"s + b}},
      {"a zero byte right after the spaces", {"{a}  \0junk\n"s + b}},
      {"a tagged name with a zero byte", {"{T} (@/a\0junk) = {a#}\n"s}},
      {"a zero byte after tagged digits", {"{T} (@/a) = {a#}\0junk\n"s}},
      {"an escaped name with a zero byte is none", {"\\{a}  @/a\0\\n\n"s + b}},
      {"a zero byte in the digits", {"{a-}\0  @/a\n"s + b}},
      {"--status", {a + b + missing + "zz\n"}, {"--status"}, {{"b", "changed"}}},
      {"--status, all match", {a + b}, {"--status"}},
      {"--quiet", {a + b + missing + "zz\n"}, {"--quiet"}, {{"b", "changed"}}},
      {"--quiet, all match", {a + b}, {"--quiet"}},
      {"--warn", {"zz\n" + a + "\n# x\n  \n" + b}, {"--warn"}},
      {"-w without a line to check", {"zz\n"}, {"-w"}},
      {"--warn then --quiet", {a + "zz\n" + wrong}, {"--warn", "--quiet"}},
      {"--quiet then --status", {a + "zz\n" + wrong}, {"--quiet", "--status"}},
      {"--status then --warn", {a + "zz\n" + wrong}, {"--status", "--warn"}},
      {"--strict with a line that is none", {a + "zz\n"}, {"--strict"}},
      {"--strict, all lines good", {a + b}, {"--strict"}},
      {"--strict --status", {a + "zz\n"}, {"--strict", "--status"}},
      {"--ignore-missing", {a + missing + b}, {"--ignore-missing"}},
      {"--ignore-missing, all missing", {missing}, {"--ignore-missing"}},
      {"--ignore-missing, all missing, --status", {missing}, {"--ignore-missing", "--status"}},
      {"--ignore-missing, one changed", {missing + wrong}, {"--ignore-missing"}},
      {"--ignore-missing and a folder", {"{a}  @/.\n"}, {"--ignore-missing"}},
      {"--ignore-missing --strict", {missing + "zz\n" + a}, {"--ignore-missing", "--strict"}},
      {"two lists", {a + "zz\n", b + missing}},
      {"two lists, the second with no line", {a, "zz\n"}},
      {"the spacing the first list decides holds in the second", {a, "{b} @/b\n"}},
      {"one space in the first list, two in the second", {"{b} @/b\n", a}},
      {"a list that does not exist", {a, b}, {}, {}, {"list"}},
      {"from standard input", {a + "zz\n"}, {"--warn"}, {}, {}, true},
      {"standard input with no line", {"zz\n"}, {}, {}, {}, true},
      {"a list whose name holds escape sequences",
       {"zz\n"},
       {},
       {},
       {},
       false,
       "\x1b]0;title\x07list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string command : {"md5", "crc32"}) {
      SCOPED_TRACE(command);
      TempDir dir;
      WriteFile(dir.file("a"), "abc");
      WriteFile(dir.file("b"), "abcdefghijklmnopqrstuvwxyz");
      WriteFile(dir.file("\\a"), "abc");
      std::vector<std::string> lists;
      for (std::size_t k = 0; k < c.lists.size(); ++k)
        lists.push_back(k == 0 ? c.listName : "list" + std::to_string(k + 1));
      // md5sum reads the lists of md5, then the same names hold those of the command.
      auto writeLists = [&](const std::string& form) {
        for (std::size_t k = 0; k < c.lists.size(); ++k) {
          const bool removed =
              std::find(c.removals.begin(), c.removals.end(), lists[k]) != c.removals.end();
          if (!removed) WriteFile(dir.file(lists[k]), expanded(c.lists[k], form, dir.file(".")));
        }
        return c.fromStandardInput ? expanded(c.lists[0], form, dir.file(".")) : "";
      };
      std::vector<std::string> peerArgs = c.options, args = {command};
      args.insert(args.end(), c.options.begin(), c.options.end());
      peerArgs.push_back("-c");
      args.push_back("--check");
      for (const std::string& list : lists) {
        if (c.fromStandardInput) break;
        peerArgs.push_back(dir.file(list));
        args.push_back(dir.file(list));
      }
      const std::string peerInput = writeLists("md5");
      for (const auto& [name, bytes] : c.changes) WriteFile(dir.file(name), bytes);
      for (const std::string& name : c.removals) std::remove(dir.file(name).c_str());
      const Ran peer = runIn(dir, md5sum(peerArgs), peerInput);
      const Ran ours = runIn(dir, cli(args), writeLists(command));
      std::string expectedErr = asOurs(peer.err);
      if (command == "crc32") replaceAll(expectedErr, "MD5 checksum line", "CRC32 checksum line");
      EXPECT_EQ(ours.status, peer.status) << ours.err;
      EXPECT_EQ(ours.out, peer.out);
      EXPECT_EQ(ours.err, expectedErr);
      EXPECT_EQ(ours.out.find('\0'), std::string::npos);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Memory, order and the pool

constexpr std::size_t kMiB = std::size_t{1} << 20;

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

struct Fed {
  ChildResult child;
  std::string out, err;
};

// Runs the program with standard input from a pipe into which a child writes `block` `times`
// times, then ends it.
Fed runFed(const TempDir& dir, const std::vector<std::string>& arguments, const std::string& block,
           std::size_t times) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  std::fflush(nullptr);
  const pid_t writer = fork();
  if (writer == 0) {
    close(fds[0]);
    signal(SIGPIPE, SIG_IGN);
    for (std::size_t k = 0; k < times && writeAll(fds[1], block); ++k) {
    }
    _exit(0);
  }
  close(fds[1]);
  Fed fed;
  fed.child = RunProgram(arguments, "/dev/fd/" + std::to_string(fds[0]), dir.file(".out"),
                         dir.file(".err"));
  close(fds[0]);
  waitpid(writer, nullptr, 0);
  fed.out = ReadFile(dir.file(".out"));
  fed.err = ReadFile(dir.file(".err"));
  return fed;
}

// A list is read a line at a time, whatever its length: one of 180 MB, and one of 256 MiB that
// holds no line break at all (a list made of /dev/zero), each from a pipe.
TEST(Checksums, ListsOfAnyLengthAreCheckedInBoundedMemory) {
  struct Case {
    const char* name;
    const char* command;
    std::string block;  // written again and again
    std::size_t times;
    int status;
    std::string out, err;
  };
  const std::string comment = "#" + std::string(60000, 'x') + "\n";
  const std::string noLine =
      "zelvora-cli: 'standard input': no properly formatted checksum lines found\n";
  std::string okLines;
  for (int k = 0; k < 3000; ++k) okLines += "/dev/null: OK\n";
  const Case cases[] = {
      {"md5, a line to check after each long comment", "md5",
       "d41d8cd98f00b204e9800998ecf8427e  /dev/null\n" + comment, 3000, 0, okLines, ""},
      {"crc32, the same", "crc32", "CRC32 : 0000000000000000  /dev/null\n" + comment, 3000, 0,
       okLines, ""},
      {"md5, zero bytes without a line break", "md5", std::string(kMiB, '\0'), 256, 1, "", noLine},
      {"crc32, the same", "crc32", std::string(kMiB, '\0'), 256, 1, "", noLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Fed fed = runFed(dir, cli({c.command, "-c"}), c.block, c.times);
    EXPECT_EQ(fed.child.status, c.status) << fed.err;
    EXPECT_EQ(fed.out, c.out);
    EXPECT_EQ(fed.err, c.err);
#ifndef ZELVORA_ASAN
    EXPECT_LT(fed.child.peakBytes, 48 * kMiB) << "peak resident memory";
#endif
  }
}

// Runs with every core the process may use, and again (where taskset is found) on one core, so
// that the files are summed side by side and one after the other.
std::vector<std::vector<std::string>> onEachWidth(const std::vector<std::string>& arguments) {
  std::vector<std::vector<std::string>> runs = {cli(arguments)};
  if (access("/usr/bin/taskset", X_OK) == 0) {
    std::vector<std::string> oneCore = {"/usr/bin/taskset", "-c", "0"};
    const std::vector<std::string> program = cli(arguments);
    oneCore.insert(oneCore.end(), program.begin(), program.end());
    runs.push_back(oneCore);
  }
  return runs;
}

// Writes a list a line at a time into the program `run`, reading what it tells after each.
void tellsEachLineAsItGoes(const std::vector<std::string>& run) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  std::vector<char*> argv;
  for (const std::string& argument : run) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  signal(SIGPIPE, SIG_IGN);
  std::string said;
  // Reads what the program writes until `line` has come; false when it did not come within a
  // time far beyond what checking /dev/null takes (a program that reads the whole list first
  // writes nothing before the list ends).
  auto until = [&](const std::string& line) {
    for (;;) {
      if (said.find(line) != std::string::npos) return true;
      pollfd ready{out[0], POLLIN, 0};
      if (poll(&ready, 1, 30000) != 1) return false;
      char buffer[256];
      const ssize_t got = read(out[0], buffer, sizeof buffer);
      if (got <= 0) return false;
      said.append(buffer, static_cast<std::size_t>(got));
    }
  };
  const std::string line = "d41d8cd98f00b204e9800998ecf8427e  /dev/null\n";
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(writeAll(in[1], line));
    std::string told;
    for (int j = 0; j < k; ++j) told += "/dev/null: OK\n";
    if (!until(told)) {
      ADD_FAILURE() << "nothing told after line " << k << ": " << said;
      break;
    }
  }
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Each file a list names is told once it is checked, while the list is still being written: as
// the files are summed side by side and one after the other.
TEST(Checksums, CheckTellsEachFileAsItGoes) {
  for (const std::vector<std::string>& run : onEachWidth({"md5", "--check"})) {
    SCOPED_TRACE(run[0]);
    tellsEachLineAsItGoes(run);
  }
}

// More files than are summed at once, the first far larger than the others so that those after
// it are done before it: the lines and the messages of the files that cannot be read come in the
// order the files were given.
TEST(Checksums, ManyFilesAreToldInTheirOrder) {
  if (!haveMd5sum()) GTEST_SKIP() << "md5sum (coreutils) is not installed";
  TempDir dir;
  Files files = {{"large", std::string(24 * kMiB, 'L')}};
  for (int k = 0; k < 300; ++k)
    files.push_back({"f" + std::to_string(k), std::string(k * 37, 'a' + k % 26)});
  std::vector<std::string> names = written(dir, files);
  std::string crcLines;
  for (const auto& [name, bytes] : files)
    crcLines += "CRC32 : " + crcDigits(bytes) + "  " + dir.file(name) + "\n";
  const Ran peer = runIn(dir, md5sum(names));
  ASSERT_EQ(peer.status, 0);
  std::vector<std::string> spoilt = names;
  for (const std::size_t k : {1, 5, 150, 299}) spoilt[k] = dir.file("missing" + std::to_string(k));
  spoilt[200] = dir.file(".");
  const Ran peerSpoilt = runIn(dir, md5sum(spoilt));
  for (const std::string command : {"md5", "crc32"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command}, spoiltArgs = {command};
    args.insert(args.end(), names.begin(), names.end());
    spoiltArgs.insert(spoiltArgs.end(), spoilt.begin(), spoilt.end());
    for (const auto& run : onEachWidth(args)) {
      SCOPED_TRACE(run[0]);
      const Ran ours = runIn(dir, run);
      EXPECT_EQ(ours.status, 0) << ours.err;
      EXPECT_EQ(ours.out, command == std::string("md5") ? peer.out : crcLines);
    }
    for (const auto& run : onEachWidth(spoiltArgs)) {
      SCOPED_TRACE(run[0]);
      const Ran ours = runIn(dir, run);
      EXPECT_EQ(ours.status, 74);
      EXPECT_EQ(ours.out, "");
      EXPECT_EQ(ours.err, asOurs(peerSpoilt.err));
    }
  }
}

// Files far larger than memory would hold at once are summed a piece at a time each, however
// many are summed side by side (files with holes: large, yet quick to make and to read).
TEST(Checksums, ManyLargeFilesAreSummedInBoundedMemory) {
  constexpr std::size_t kFiles = 16, kSize = 64 * kMiB;
  TempDir dir;
  std::vector<std::string> args = {"crc32"};
  std::string expected;
  const std::string zeros(kMiB, '\0');
  auto crc = crc32(0, nullptr, 0);
  for (std::size_t k = 0; k < kSize / kMiB; ++k)
    crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(kMiB));
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016lX", static_cast<unsigned long>(crc));
  for (std::size_t k = 0; k < kFiles; ++k) {
    const std::string name = dir.file("holes" + std::to_string(k));
    ASSERT_EQ(truncate((WriteFile(name, ""), name).c_str(), kSize), 0);
    args.push_back(name);
    expected += "CRC32 : " + std::string(digits) + "  " + name + "\n";
  }
  const Ran ours = runIn(dir, cli(args));
  EXPECT_EQ(ours.status, 0) << ours.err;
  EXPECT_EQ(ours.out, expected);
#ifndef ZELVORA_ASAN
  EXPECT_LT(ours.peakBytes, 64 * kMiB) << "peak resident memory";
#endif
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
