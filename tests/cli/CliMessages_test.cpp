// zelvora-cli run as a process: names in messages, quoted as the standard tools quote them, and
// the notes on a line break or a zero byte that caused a refusal or a wrong result.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/Messages.h"

namespace zelvora {
namespace {

// ---------------------------------------------------------------------------------------------
// Names in messages: as coreutils 9.1's cat writes them in the C.UTF-8 locale, so that no
// control byte reaches the terminal and the message is UTF-8 whatever the name's bytes.

TEST(CommandLine, NamesInMessagesAreQuotedAsTheStandardToolsQuoteThem) {
  struct Case {
    const char* name;
    std::string file, written;
  };
  const Case cases[] = {
      {"a plain name", "plain-1.txt", "plain-1.txt"},
      {"Hangul", "한글", "한글"},
      {"characters the shell takes as they are", "a@b%c,d{e}f]x#", "a@b%c,d{e}f]x#"},
      {"a space", "a b", "'a b'"},
      {"a quote", "it's", "\"it's\""},
      {"a quote and a dollar", "a'$b", "'a'\\''$b'"},
      {"a hash at the start", "#x", "'#x'"},
      {"a tilde at the start", "~x", "'~x'"},
      {"an equals sign", "a=b", "'a=b'"},
      {"a line break", "a\nb", "'a'$'\\n''b'"},
      {"a name that ends with one", "a\n", "'a'$'\\n'"},
      {"a tab and a quote", "a\tb'c", "'a'$'\\t''b'\\''c'"},
      {"an escape sequence that sets the title", "\x1b]0;pwn\a", "''$'\\033'']0;pwn'$'\\a'"},
      {"DEL", "a\x7f", "'a'$'\\177'"},
      {"a byte that is no UTF-8",
       "a\xff"
       "b",
       "'a'$'\\377''b'"},
      {"a C1 control", "\xc2\x9b", "''$'\\302\\233'"},
      {"the line separator", "\xe2\x80\xa8", "''$'\\342\\200\\250'"},
      {"a surrogate", "\xed\xa0\x80", "''$'\\355\\240\\200'"},
      {"an overlong form", "\xc0\x80", "''$'\\300\\200'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    const Result missing = run({{"md5", c.file}}, work);
    EXPECT_EQ(missing.status, 74);
    EXPECT_EQ(missing.err, "zelvora-cli: " + c.written + ": No such file or directory\n");
  }
  // The name of -o, and a word set apart in a message, which is in quotes even where it needs
  // none.
  TempDir work;
  EXPECT_EQ(run({{"md5", "-o", "no/a\x1b[2J"}, "abc"}, work).err,
            "zelvora-cli: 'no/a'$'\\033''[2J': No such file or directory\n");
  EXPECT_TRUE(run({{"base64-encode", "a", "plain"}}, work)
                  .err.starts_with("zelvora-cli: extra operand 'plain' "));
  EXPECT_TRUE(run({{"base64-encode", "a", "\x1b[2J"}}, work)
                  .err.starts_with("zelvora-cli: extra operand ''$'\\033''[2J' "));
  EXPECT_TRUE(run({{"\x1b[2J"}}, work)
                  .err.starts_with("zelvora-cli: no such command: ''$'\\033''[2J' (see"));

  // The files of --check, --key-file and --rc4-key-file, named in their refusals.
  const std::string title = "\x1b]0;pwn\a", quoted = "''$'\\033'']0;pwn'$'\\a'";
  WriteFile(work.file(title), "no sums here\n");
  EXPECT_EQ(run({{"md5", "-c", title}}, work).err,
            "zelvora-cli: " + quoted + ": no properly formatted checksum lines found\n");
  EXPECT_TRUE(
      run({{"rc4-encrypt", "--rc4-key-file", title}, "abc"}, work)
          .err.starts_with("zelvora-cli: the file " + quoted + " of --rc4-key-file takes "));
  WriteFile(work.file(title), std::string((std::size_t{1} << 20) + 1, '7'));
  EXPECT_TRUE(run({{"xor-hex-encrypt", "--key-file", title}, "abc"}, work)
                  .err.starts_with("zelvora-cli: the file " + quoted + " of --key-file has "));
}

// ---------------------------------------------------------------------------------------------
// A line break or a zero byte that a shell user would not suspect: under a refusal it causes, a
// second line names its position and the way out; a decoder that reads it as data keeps its
// result and status and warns once, naming the first line break.

TEST(CommandLine, LineBreaksThatCauseARefusalOrAWrongResultAreNamed) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    In in;
    int status;
    std::string note;  // the line after the command's own message (or alone); empty: none
  };
  const std::string endsWith =
      ", which the check refuses; echo adds one: give the text with printf '%s' instead, or "
      "remove line breaks with tr -d '\\r\\n'";
  const std::string holds = ", which the check refuses: remove line breaks with tr -d '\\r\\n'";
  const std::string mime =
      ", which MIMEDecode reads as the digit A (0), shifting every later digit; remove line "
      "breaks first with tr -d '\\r\\n'";
  // Base64 wrapped after 76 characters, as base64(1) and mail write it; the first line break is
  // byte 77.
  const std::string wrapped = std::string(76, 'Q') + "\n" + std::string(40, 'Q') + "\n";
  // A first line break well past the first piece the command line reads.
  const std::string late = std::string(3 << 20, 'Q') + "\nQQQQ";
  const Case cases[] = {
      {"echo's line break",
       {"base64-decode"},
       "SGVsbG8=\n",
       In::pipe,
       1,
       "the input ends with a line break at byte 9" + endsWith},
      {"echo's line break, from a file",
       {"base64-decode", "in"},
       "SGVsbG8=\n",
       In::closed,
       1,
       "the input ends with a line break at byte 9" + endsWith},
      {"CR LF at the end",
       {"base32-decode"},
       "JBUQ====\r\n",
       In::pipe,
       1,
       "the input ends with a line break at byte 9" + endsWith},
      {"lines",
       {"base16-decode"},
       "EI\nGJ",
       In::pipe,
       1,
       "the input holds a line break at byte 3" + holds},
      {"a zero byte",
       {"base8-decode"},
       std::string("CAC\0=====", 9),
       In::pipe,
       1,
       "the input holds a zero byte at byte 4, which the check refuses: remove zero bytes with "
       "tr -d '\\000'"},
      {"a decimal number from echo",
       {"int-to-hexa"},
       "255\n",
       In::pipe,
       1,
       "the input ends with a line break at byte 4" + endsWith},
      {"a key with a line break",
       {"--key", "12\n", "xor-hex-encrypt"},
       "abc",
       In::pipe,
       1,
       "the key (--key) holds a line break at byte 3, which the check refuses: give the key "
       "without it (--key-file reads the first line of its file, without the line break)"},
      {"--text, echo's line break",
       {"--text=UTF-8", "base64-decode"},
       "SGVsbG8=\n",
       In::pipe,
       1,
       "the input ends with a line break at byte 9" + endsWith},
      // A refusal at a later piece of a source read a piece at a time, or mapped whole.
      {"echo's line break after pieces",
       {"base64-decode"},
       std::string(3 << 20, 'Q') + "\n",
       In::pipe,
       1,
       "the input ends with a line break at byte 3145729" + endsWith},
      {"echo's line break after pieces, from a file",
       {"base64-decode", "in"},
       std::string(3 << 20, 'Q') + "\n",
       In::closed,
       1,
       "the input ends with a line break at byte 3145729" + endsWith},
      {"a bad byte before the line break, pieces in",
       {"base64-decode"},
       std::string((2 << 20) + 10, 'Q') + "*QQ\n",
       In::pipe,
       1,
       ""},
      // The first piece (1 MiB) ends with the line break, but more follows it.
      {"a line break that ends a piece",
       {"base64-decode"},
       std::string((1 << 20) - 1, 'Q') + "\nQQQQ",
       In::pipe,
       1,
       "the input holds a line break at byte 1048576" + holds},
      // Refused before the line break: the line break is not the cause, and nothing is added.
      {"a character outside the digits first", {"base64-decode"}, "SG*sbG8=\n", In::pipe, 1, ""},
      {"lower-case hexadecimal first", {"hexa-to-int"}, "ff\n", In::pipe, 1, ""},
      {"no line break", {"base64-decode"}, "SG*sbG8=", In::pipe, 1, ""},
      // Decoders that read a line break as data.
      {"MIME lines",
       {"mime-decode"},
       wrapped,
       In::pipe,
       0,
       "warning: the input holds a line break at byte 77" + mime},
      {"MIME lines from a file",
       {"mime-decode", "in"},
       wrapped,
       In::closed,
       0,
       "warning: the input holds a line break at byte 77" + mime},
      {"a late line break",
       {"mime-decode"},
       late,
       In::pipe,
       0,
       "warning: the input holds a line break at byte 3145729" + mime},
      {"a late line break in a file",
       {"mime-decode", "in"},
       late,
       In::closed,
       0,
       "warning: the input holds a line break at byte 3145729" + mime},
      {"XX lines",
       {"xx-decode"},
       "EI71\r\nEI71",
       In::pipe,
       0,
       "warning: the input holds a line break at byte 5, which XXDecode reads as the digit + (0), "
       "shifting every later digit; remove line breaks first with tr -d '\\r\\n'"},
      {"RC4 text from echo",
       {"rc4-decrypt"},
       "SGVsbG8\n",
       In::pipe,
       0,
       "warning: the input holds a line break at byte 8, and RC4 decryption gives nothing for a "
       "text with a character outside Base64; remove line breaks first with tr -d '\\r\\n'"},
      {"MIME text on one line", {"mime-decode"}, "SGVsbG8=", In::pipe, 0, ""},
      {"a zero byte is data to MIMEDecode",
       {"mime-decode"},
       std::string("QQ\0Q", 4),
       In::pipe,
       0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    WriteFile(work.file("in"), c.input);
    const Result r = run({c.args, c.input, c.in}, work);
    const std::vector<std::string>& args = c.args;
    const std::string command = *std::find_if(
        args.begin(), args.end(), [](const std::string& a) { return FindCommand(a) != nullptr; });
    EXPECT_EQ(r.status, c.status) << r.err;
    std::string said;
    if (c.status == 0) {
      // The result and the status are the command's own.
      EXPECT_EQ(r.out, transformed(command, c.input, "8461", DefaultRc4Key()));
    } else {
      EXPECT_EQ(r.out, "");
      said = "zelvora-cli: " + std::string(CheckMessage(command)) + "\n";
    }
    EXPECT_EQ(r.err, said + (c.note.empty() ? "" : "zelvora-cli: " + c.note + "\n"));
  }
}

}  // namespace
}  // namespace zelvora
