#pragma once

// The texts of --help, --version and --list, and the command groups they share with the manual
// page and the shell completions, all made from the command table and the option table.

#include <string>
#include <string_view>
#include <vector>

#include "cli/Translate.h"
#include "commands/CommandTable.h"

namespace zelvora::cli {

// The command rows of one group of the window, in the window's order.
struct CommandGroup {
  std::string_view title;  // "Encode and encrypt", in English (cli/Translate.h)
  std::vector<const Command*> commands;
};

// The rows with a command-line form, grouped as the window groups its buttons: the encode group,
// the decode group, the bottom row.
std::vector<CommandGroup> CommandGroups();

// "upper -> lower": the panes a row reads and writes ("none" for neither); in the user's language
// when `translated`.
std::string Direction(const Command& command, bool translated = false);

// How an option is written: "-o, --output=FILE", "    --text[=CHARSET]".
std::string OptionSynopsis(std::string_view name);

// One line for --help, --list and the manual page: the Base16, Base32 and Base8 digits are the
// tool's own, so standard hexadecimal or Base32 text is no input for them.
inline constexpr std::string_view kOwnDigitsNote =
    TrMark("Base16, Base32 and Base8 use Zelvora's own digits, not those of RFC 4648.");

std::string HelpText();
std::string VersionText();
std::string ListText();

}  // namespace zelvora::cli
