#pragma once

// zelvora-cli's options, as data: the parser, --help, the manual page and the shell completions
// are all made from this one table.

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Checksums.h"
#include "commands/CommandTable.h"

namespace zelvora::cli {

enum class OptionId {
  output,
  key,
  keyFile,
  rc4Key,
  rc4KeyFile,
  text,
  check,
  named,
  tag,
  zero,
  ignoreMissing,
  quiet,
  status,
  strict,
  warn,
  identify,
  list,
  help,
  version,
};

enum class Argument { none, required, optional };

// What a shell completes for the option's value.
enum class Completes { nothing, file, charset };

struct Option {
  OptionId id;
  std::string_view name;  // the long form, without "--"
  char letter;            // the short form, or 0
  Argument argument;
  std::string_view value;  // the value's name in the help ("FILE"); empty without a value
  std::string_view help;   // one line
  Completes completes = Completes::nothing;
};

std::span<const Option> Options();

// Bad usage: the message, and the hint to --help after it.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the command line asks for.
struct Invocation {
  std::optional<OptionId> shows;  // --help, --version or --list
  std::string output;             // empty: standard output
  std::string keyField{kDefaultKeyField};
  std::optional<std::string> rc4Key;
  std::optional<std::string> charset;  // --text; empty: the locale's
  bool check = false;                  // --check
  bool identify = false;               // --identify
  // md5 and crc32: the forms of the lines, and what --check tells.
  bool named = false, tagged = false, zero = false;
  CheckReport report = CheckReport::normal;
  std::optional<OptionId> reportOption;  // the last of --status, --quiet and --warn
  bool strict = false, ignoreMissing = false;
  std::optional<OptionId> firstForSums;  // the first option given that only md5 and crc32 take
  std::vector<std::string> operands;

  // md5 or crc32 writes md5sum's lines whatever the number of FILEs.
  bool sumLines() const { return named || tagged || zero; }
};

// The options and operands of the command line, read as getopt_long reads them (an option may
// follow the operands; "--" ends the options), with the files of --key-file and --rc4-key-file
// read and the RC4 key decoded. With --help, --version or --list nothing else is looked at.
// Raises UsageError, and IoError when a key file cannot be read.
Invocation ParseCommandLine(int argc, char** argv);

}  // namespace zelvora::cli
