#pragma once

// zelvora-cli's options, as data: the parser, --help, the manual page and the shell completions
// are all made from this one table.

#include <span>
#include <string_view>

namespace zelvora::cli {

enum class OptionId {
  output,
  key,
  keyFile,
  rc4Key,
  rc4KeyFile,
  text,
  check,
  identify,
  list,
  help,
  version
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

}  // namespace zelvora::cli
