// zelvora-cli run as a process: operands and options in their forms, the usage errors, --text,
// --help and --version.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "cli/Help.h"
#include "cli/Options.h"
#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "tests/cli/CliProcess.h"

namespace zelvora {
namespace {

// The longest first line of a key file that zelvora-cli reads, as its manual page states.
constexpr std::size_t kKeyLineBound = std::size_t{1} << 20;

// Ends the standard error of a usage error; BadUsage expects it as the second and last line.
constexpr std::string_view kHint = "zelvora-cli: Try 'zelvora-cli --help' for more information.\n";
// The bytes that the digits 0102030405 stand for. The string is built from a C string, so a key
// with a zero byte would be cut short if written this way.
const std::string kRc4Key = "\x01\x02\x03\x04\x05";

// ---------------------------------------------------------------------------------------------
// Operands and options: every form gives what the row's transformation gives for the input.

TEST(CommandLine, OperandsAndOptionsInEveryForm) {
  // The defaults let a row state only what differs. The fields are filled in order, so a row that
  // sets `in` must repeat the key and the RC4 key before it.
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@in" is a file holding the input
    // What the expected output is computed from, apart from `args`: a row that runs btnEnBase64
    // still names base64-encode here.
    std::string command, keyField = "8461", rc4Key = DefaultRc4Key();
    In in = In::file;
  };
  // The CR LF at the end is data: a form of input that trimmed or translated it would give another
  // output.
  const std::string input = "Hello, -x\r\n";
  const Case cases[] = {
      {"standard input", {"base64-encode"}, "base64-encode"},
      {"standard input through a pipe",
       {"base64-encode"},
       "base64-encode",
       "8461",
       DefaultRc4Key(),
       In::pipe},
      {"FILE", {"base64-encode", "@in"}, "base64-encode", "8461", DefaultRc4Key(), In::closed},
      {"- is standard input", {"base64-encode", "-"}, "base64-encode"},
      {"the button's name", {"btnEnBase64", "@in"}, "base64-encode"},
      {"-o /dev/stdout, a pipe", {"base64-encode", "-o", "/dev/stdout"}, "base64-encode"},
      {"a FILE named like an option, after --",
       {"base64-encode", "--", "-x"},
       "base64-encode",
       "8461",
       DefaultRc4Key(),
       In::closed},
      {"--key TEXT", {"--key", "12", "xor-hex-encrypt"}, "xor-hex-encrypt", "12"},
      {"--key=TEXT", {"--key=12", "xor-hex-encrypt"}, "xor-hex-encrypt", "12"},
      {"option after the command", {"xor-hex-encrypt", "--key", "12"}, "xor-hex-encrypt", "12"},
      {"option after the FILE", {"xor-hex-encrypt", "@in", "--key=12"}, "xor-hex-encrypt", "12"},
      {"a key that begins with -", {"--key", "-5", "xor-hex-encrypt"}, "xor-hex-encrypt", "-5"},
      {"=-key", {"xor-hex-encrypt", "--key=-5"}, "xor-hex-encrypt", "-5"},
      {"the last key counts",
       {"--key=1", "--key=$FF", "xor-hex-encrypt"},
       "xor-hex-encrypt",
       "$FF"},
      {"--key-file, its first line",
       {"--key-file=key", "xor-hex-encrypt"},
       "xor-hex-encrypt",
       "  $2A"},
      // A key file's first line is read whole up to 1 MiB.
      {"--key-file, a first line longer than 64 KiB",
       {"--key-file=longkey", "xor-hex-encrypt"},
       "xor-hex-encrypt",
       std::string(65536, '0') + "12"},
      {"--key-file, spaces before the key beyond 64 KiB",
       {"--key-file=spacedkey", "xor-hex-encrypt"},
       "xor-hex-encrypt",
       std::string(70000, ' ') + "12"},
      {"--key-file, a first line of 1 MiB",
       {"--key-file", "boundkey", "xor-hex-encrypt"},
       "xor-hex-encrypt",
       std::string(kKeyLineBound, '0')},
      {"--rc4-key HEX", {"--rc4-key", "0102030405", "rc4-encrypt"}, "rc4-encrypt", "8461", kRc4Key},
      {"--rc4-key=hex", {"rc4-encrypt", "--rc4-key=0102030405"}, "rc4-encrypt", "8461", kRc4Key},
      {"--rc4-key-file, CR LF ended",
       {"--rc4-key-file", "rc4key", "rc4-encrypt"},
       "rc4-encrypt",
       "8461",
       kRc4Key},
      {"a key of 256 bytes",
       {"--rc4-key", std::string(512, 'f'), "rc4-encrypt"},
       "rc4-encrypt",
       "8461",
       std::string(256, '\xFF')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    // Most rows name these files without a folder, so they rely on the program running inside
    // `work`. The file -x can be reached as a FILE only after "--", since BadUsage shows -x
    // refused as an option.
    WriteFile(work.file("in"), input);
    WriteFile(work.file("-x"), input);
    // The key expected is "  $2A": the leading spaces stay, and the line break and the second line
    // do not.
    WriteFile(work.file("key"), "  $2A\nsecond line");
    // Both the CR and the LF have to go, since neither is a hexadecimal digit.
    WriteFile(work.file("rc4key"), "0102030405\r\n");
    // The digits 12 stand just behind the first 65,536 bytes, so a reader that stopped at 64 KiB
    // would hand over zeros alone. The file of spaces does the same with blanks, and its only line
    // is ended by the end of the file.
    WriteFile(work.file("longkey"), std::string(65536, '0') + "12\nsecond line");
    WriteFile(work.file("spacedkey"), std::string(70000, ' ') + "12");
    // Exactly 1,048,576 digits: the longest line taken. The CR LF after it does not count towards
    // the bound; BadUsage has the same line with one digit more.
    WriteFile(work.file("boundkey"), std::string(kKeyLineBound, '0') + "\r\n");
    Process p{c.args, input, c.in};
    // The path is known only once the folder exists, so it is put into the process's own copy of
    // the arguments; the table stays as it is.
    for (std::string& arg : p.args)
      if (arg == "@in") arg = work.file("in");
    const Result r = run(p, work);
    EXPECT_EQ(r.status, 0) << r.err;
    // No note on the input's line break either, since the commands of this table encode or encrypt
    // it as data.
    EXPECT_EQ(r.err, "");
    // The same transformation, called directly with the key and the RC4 key that the options
    // should have produced.
    EXPECT_EQ(r.out, transformed(c.command, input, c.keyField, c.rc4Key));
  }
}

// Bad usage: exit 64, a message with the program's name, the hint to --help, nothing on
// standard output.
TEST(CommandLine, BadUsage) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // The start of standard error. A text that ends with a line break fixes the whole first line;
    // the others leave its end open.
    std::string said;
  };
  // The RC4 rows stand just outside the limits of 1 to 256 bytes: 514 digits make 257 bytes, while
  // the 512 digits of the test above are accepted. "--k" is ambiguous because --key and
  // --key-file, among others, begin with it. Short options are named by their long form in
  // messages, so -o appears as --output and -c as --check.
  const Case cases[] = {
      {"no command", {}, "zelvora-cli: no command given\n"},
      {"unknown command", {"no-such-command"}, "zelvora-cli: no such command: 'no-such-command'"},
      {"a shell button", {"BitBtn16"}, "zelvora-cli: no such command: 'BitBtn16'"},
      {"an empty command name", {""}, "zelvora-cli: no such command: '' (see --list)\n"},
      {"unknown option",
       {"--frobnicate", "base64-encode"},
       "zelvora-cli: unknown option '--frobnicate'\n"},
      {"unknown short option", {"-x", "base64-encode"}, "zelvora-cli: unknown option '-x'\n"},
      {"ambiguous option", {"--k=1", "xor-hex-encrypt"}, "zelvora-cli: option '--k' is ambiguous"},
      {"missing value", {"xor-hex-encrypt", "--key"}, "zelvora-cli: option '--key' needs a value"},
      {"missing output file",
       {"base64-encode", "-o"},
       "zelvora-cli: option '--output' needs a value"},
      {"a value where none is taken", {"--list=all"}, "zelvora-cli: option '--list' takes no"},
      {"two FILEs", {"base64-encode", "a", "b"}, "zelvora-cli: extra operand 'b'"},
      {"--check of a command that sums nothing",
       {"--check", "base64-encode", "a"},
       "zelvora-cli: option '--check' is for md5 and crc32"},
      {"-c of a command that sums nothing",
       {"url-decode", "-c"},
       "zelvora-cli: option '--check' is for md5 and crc32"},
      {"an RC4 key of no bytes", {"--rc4-key=", "rc4-encrypt"}, "zelvora-cli: --rc4-key takes"},
      {"an RC4 key of 257 bytes",
       {"--rc4-key", std::string(514, '0'), "rc4-encrypt"},
       "zelvora-cli: --rc4-key takes"},
      {"an odd number of digits",
       {"--rc4-key", "123", "rc4-encrypt"},
       "zelvora-cli: --rc4-key takes"},
      {"not hexadecimal", {"--rc4-key", "5G", "rc4-encrypt"}, "zelvora-cli: --rc4-key takes"},
      {"an RC4 key file of no bytes",
       {"--rc4-key-file=empty", "rc4-encrypt"},
       "zelvora-cli: the file 'empty' of --rc4-key-file takes an RC4 key of 1 to 256 bytes"},
      {"an RC4 key file of 70,000 digits",
       {"--rc4-key-file=digits", "rc4-encrypt"},
       "zelvora-cli: the file 'digits' of --rc4-key-file takes an RC4 key of 1 to 256 bytes"},
      {"a key file's first line beyond 1 MiB",
       {"--key-file=huge", "xor-hex-encrypt"},
       "zelvora-cli: the file 'huge' of --key-file has a first line longer than 1 MiB\n"},
      {"an RC4 key file's first line beyond 1 MiB",
       {"--rc4-key-file", "huge", "rc4-encrypt"},
       "zelvora-cli: the file 'huge' of --rc4-key-file has a first line longer than 1 MiB\n"},
      {"unknown character set",
       {"--text=NO-SUCH-SET", "base64-encode"},
       "zelvora-cli: unknown character set 'NO-SUCH-SET'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    WriteFile(work.file("empty"), "");
    // 70,000 digits would be 35,000 bytes of key. The line is far below 1 MiB, so it is the key's
    // length that is refused, not the line's.
    WriteFile(work.file("digits"), std::string(70000, 'f') + "\n");
    // One byte over the bound, 1,048,577 digits. The short second line must not be taken in its
    // place.
    WriteFile(work.file("huge"), std::string(kKeyLineBound + 1, '0') + "\n12");
    const Result r = run({c.args, "abc"}, work);
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(c.said)) << r.err;
    EXPECT_TRUE(r.err.ends_with(kHint)) << r.err;
    // Two line breaks, with the start and the end checked above, leave room for the message and
    // the hint and nothing between them.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  }
}

// ---------------------------------------------------------------------------------------------
// --text: the input as pasted into the window, the output as copied out of it.

TEST(CommandLine, TextInACharacterSet) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Written out rather than computed with transformed(), because the conversion before and after
    // the command is what is tested.
    std::string input, expected;
    // The C locale by default, so that reading UTF-8 cannot come from the locale; one row sets
    // C.UTF-8 and expects the same result.
    std::string locale = "LC_ALL=C";
  };
  // 한 is C7 D1 in CP949, and C, 7, D, 1 come out as M, H, N, B, each the letter that many places
  // after A. In the row of stray bytes, FE stands alone as U+F7FE, 81 5A is 갴, 80 alone is U+F780
  // and B0 A1 is 가. In the last row the UTF-8 bytes EA B0 80 are read as CP949: EA B0 gives U+5A9B
  // and the lone 80 gives U+F780, which are then escaped as UTF-8.
  const Case cases[] = {
      {"Korean to UTF-8 escapes", {"--text", "utf8-encode"}, "가", "%EA%B0%80"},
      {"in a UTF-8 locale", {"--text", "utf8-encode"}, "가", "%EA%B0%80", "LC_ALL=C.UTF-8"},
      {"UTF-8 escapes to Korean", {"--text", "utf8-decode"}, "%EA%B0%80", "가"},
      {"the pane's bytes are CP949", {"--text", "base16-encode"}, "한", "MHNB"},
      {"a character CP949 lacks is ?", {"--text", "url-encode"}, "a😀b", "a%3Fb"},
      {"a byte that is no UTF-8 is ?", {"--text", "url-encode"}, "a\xFF", "a%3F"},
      {"every line break is the pane's CR LF",
       {"--text", "url-encode"},
       "a\r\nb\nc\rd",
       "a%0D%0Ab%0D%0Ac%0D%0Ad"},
      {"line breaks are copied as LF", {"--text", "url-decode"}, "a%0D%0Ab%0Ac%0Dd", "a\nb\nc\nd"},
      {"the pane ends at a zero byte", {"--text", "url-decode"}, "ab%00cd", "ab"},
      {"a byte that is no character is copied as its own unit, the character after it whole",
       {"--text", "url-decode"},
       "%FE%81%5A%80%B0%A1",
       "\uF7FE갴\uF780가"},
      {"another character set", {"--text=EUC-KR", "utf8-decode"}, "%EA%B0%80", "\xB0\xA1"},
      {"without --text the bytes are the pane's", {"utf8-encode"}, "가", "%E5%AA%9B%EF%9E%80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    Process p{c.args, c.input};
    p.environment = {c.locale};
    const Result r = run(p, work);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// --help and --version

TEST(CommandLine, HelpNamesEveryOptionCommandAndStatus) {
  TempDir work;
  const Result r = run({{"--help"}}, work);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(
      r.out.starts_with("Usage: zelvora-cli [OPTION]... COMMAND [FILE]\n"
                        "  or:  zelvora-cli [OPTION]... md5|crc32 [--check] FILE...\n"))
      << r.out;
  // Standard hexadecimal or Base32 text is no input for the Base16 and Base32 decoders.
  EXPECT_NE(r.out.find("\n  " + std::string(cli::kOwnDigitsNote) + "\n"), std::string::npos);
  EXPECT_NE(r.out.find("RFC 4648"), std::string::npos);
  // The line break before the synopsis and the space after it keep a mention in running text, or a
  // longer name, from passing for the option's own line.
  for (const cli::Option& option : cli::Options()) {
    EXPECT_NE(r.out.find("\n  " + cli::OptionSynopsis(option.name) + " "), std::string::npos)
        << option.name;
  }
  for (const cli::CommandGroup& group : cli::CommandGroups()) {
    const std::size_t title = r.out.find("\n  " + std::string(group.title) + ":\n");
    ASSERT_NE(title, std::string::npos) << group.title;
    // The search for each command starts where the last one was found, so a command listed out of
    // its group's order is not found.
    std::size_t at = title;
    for (const Command* command : group.commands) {
      // Each command with its caption and panes, in the window's order within its group.
      const std::size_t line = r.out.find("\n    " + std::string(command->name) + " ", at);
      // Stops the test here, because the arithmetic below needs a real position.
      ASSERT_NE(line, std::string::npos) << command->name;
      // The command's line without its line breaks: with breaks at 10 and 50, it starts at 11 and
      // is 39 characters long.
      const std::string text = r.out.substr(line + 1, r.out.find('\n', line + 1) - line - 1);
      EXPECT_NE(text.find(" " + std::string(command->caption) + " "), std::string::npos) << text;
      EXPECT_TRUE(text.ends_with(cli::Direction(*command))) << text;
      at = line + 1;
    }
  }
  // 74 is the status for a file that cannot be read or written, 64 the one for bad usage.
  for (const char* status : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  64 ", "\n  74 "})
    EXPECT_NE(r.out.find(status), std::string::npos) << status;
  const std::size_t examples = r.out.find("\nExamples:\n");
  ASSERT_NE(examples, std::string::npos);
  // Adding 1 steps over the line break matched before the title. The four left are the title's own
  // and those of three lines after it, so the examples close the help.
  EXPECT_EQ(std::count(r.out.begin() + long(examples) + 1, r.out.end(), '\n'), 4);
  // The text searched for contains the place where the help wraps, so wrapping that sentence
  // differently means changing it here too.
  EXPECT_NE(r.out.find("can be read by every user of this\ncomputer"), std::string::npos);
  // The width is counted in bytes without the line break; a character of several bytes would count
  // more than once.
  for (std::size_t at = 0, end; at < r.out.size(); at = end + 1) {
    end = r.out.find('\n', at);
    EXPECT_LE(end - at, 80u) << "a line wider than a terminal: " << r.out.substr(at, end - at);
  }
}

TEST(CommandLine, VersionInTheGnuForm) {
  TempDir work;
  const Result r = run({{"--version"}}, work);
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = r.out.find('\n', at);
    lines.push_back(r.out.substr(at, end - at));
    // A last line without a line break ends the loop here; npos + 1 would be 0 and start the text
    // again.
    at = end == std::string::npos ? r.out.size() : end + 1;
  }
  // The checks below index the first three lines; more may follow them.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "zelvora-cli (Zelvora) " + std::string(settings::kVersion));
  EXPECT_TRUE(lines[1].starts_with("Copyright (C) ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" the Zelvora authors")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("License MIT")) << lines[2];
}

}  // namespace
}  // namespace zelvora
