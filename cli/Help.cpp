/*
 * Builds the texts that --help, --version and --list print. CommandGroups sorts the named rows of
 * the command table into three groups, and HelpText prints them under their titles after the rows
 * of the option table. Direction and OptionSynopsis write single columns of these lines. HelpText
 * passes its prose through Tr for the user's language, while ListText keeps to the untranslated
 * wording.
 */
#include "cli/Help.h"

#include "BuildSettings.h"
#include "cli/Options.h"
#include "cli/Translate.h"

namespace zelvora::cli {
namespace {

// TRANSLATORS: the panes of the window a command reads and writes, as in "upper -> lower".
const char* paneName(Pane pane) {
  switch (pane) {
    case Pane::encode:
      return TrMark("upper");
    case Pane::decode:
      return TrMark("lower");
    case Pane::none:
      break;
  }
  // Pane::none leaves the switch by its break and gets its word here, as would a value outside the
  // enumeration.
  return TrMark("none");
}

// Pads but never cuts: a text already `width` bytes long or longer comes back unchanged and pushes
// the next column to the right. The width counts bytes, not screen columns.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

}  // namespace

std::vector<CommandGroup> CommandGroups() {
  // Buttons are named "btnEn..." in the encode group and "btnDe..." in the decode group.
  std::vector<CommandGroup> groups = {{TrMark("Encode and encrypt"), {}},
                                      {TrMark("Decode and decrypt"), {}},
                                      {TrMark("The bottom row"), {}}};
  for (const Command& command : CommandTable()) {
    if (command.name.empty()) continue;
    // The numbers index the three groups above, so the two orders must change together. A button
    // with neither prefix goes to group 2.
    const std::size_t group = command.button.starts_with("btnEn")   ? 0
                              : command.button.starts_with("btnDe") ? 1
                                                                    : 2;
    // The groups hold pointers to the table's rows, not copies, so the rows must stay in place as
    // long as a group is used.
    groups[group].commands.push_back(&command);
  }
  return groups;
}

std::string Direction(const Command& command, bool translated) {
  // paneName gives the marked English word; Tr replaces it only on request.
  const auto name = [&](Pane pane) { return translated ? Tr(paneName(pane)) : paneName(pane); };
  return std::string(name(command.source)) + " -> " + name(command.target);
}

std::string OptionSynopsis(std::string_view name) {
  for (const Option& option : Options()) {
    if (option.name != name) continue;
    // The four spaces are as wide as "-o, ", so the long names line up whether or not an option
    // has a letter.
    std::string text = option.letter != 0 ? std::string("-") + option.letter + ", " : "    ";
    text += "--";
    text += option.name;
    if (option.argument == Argument::required) text += "=" + std::string(option.value);
    if (option.argument == Argument::optional) text += "[=" + std::string(option.value) + "]";
    return text;
  }
  // A name that is not in the option table gives an empty text, not an error.
  return {};
}

std::string HelpText() {
  std::string text =
      Tr("Usage: zelvora-cli [OPTION]... COMMAND [FILE]\n"
         "  or:  zelvora-cli [OPTION]... md5|crc32 [--check] FILE...\n"
         "Runs one command of the Zelvora window: FILE (standard input when FILE is - or\n"
         "missing) is its source pane, standard output its target pane, byte for byte.\n"
         "md5 and crc32 over several FILEs write one line a file (md5sum's form for md5);\n"
         "--check reads such lines and checks each file they name, as md5sum -c does.\n");
  text +=
      Tr("zelvora-cli [OPTION]... --identify [FILE] tries every decoder on the start of\n"
         "FILE and lists, one a line, those that accept it first (a result that reads as\n"
         "text first), each with the start of its result, then the others with what\n"
         "stopped them; status 1 when none accepts it.\n");
  text += std::string("\n") + Tr("Options:") + "\n";
  for (const Option& option : Options()) {
    // data() passes on no length, so each help text in the option table must end with a zero byte.
    text += "  " + padded(OptionSynopsis(option.name), 24) + "  " + Tr(option.help.data()) + "\n";
  }
  // This line is written by hand with the padding of the option rows, its four spaces standing in
  // for a missing letter.
  text += "  " + padded("    --", 24) + "  " +
          Tr("the end of the options (a FILE may begin with -)") + "\n";
  text += std::string("\n") +
          Tr("A key given as an argument (--key, --rc4-key) can be read by every user of this\n"
             "computer while the command runs; --key-file and --rc4-key-file keep it off the\n"
             "command line.\n");
  text += std::string("\n") +
          Tr("Commands (a command may also be named by its button, such as btnEnBase64):") + "\n";
  for (const CommandGroup& group : CommandGroups()) {
    text += "  " + std::string(Tr(group.title.data())) + ":\n";
    for (const Command* command : group.commands) {
      // The name takes 18 bytes and the caption 16; a longer one shifts the rest of its line,
      // since padded does not cut.
      text += "    " + padded(std::string(command->name), 18) +
              padded(std::string(command->caption), 16) + Direction(*command, true) + "\n";
    }
  }
  text += "  " + std::string(Tr(kOwnDigitsNote.data())) + "\n";
  text += std::string("\n") +
          Tr("Exit status:\n"
             "  0   done\n"
             "  1   refused by a check (its message on standard error); md5 and crc32 --check:\n"
             "      a file did not match or could not be read\n"
             "  2   an error raised by the command (the error box's text), or out of memory\n"
             "  64  bad usage\n"
             "  74  an input could not be read or the output could not be written\n");
  // Only the heading is translated; the example commands are the same in every language.
  text += std::string("\n") + Tr("Examples:") + "\n" +
          "  printf Hello | zelvora-cli base64-encode       # SGVsbG8=\n"
          "  zelvora-cli md5 photo.png -o photo.md5\n"
          "  printf '가' | zelvora-cli --text utf8-encode   # %EA%B0%80\n";
  return text;
}

std::string VersionText() {
  return "zelvora-cli (Zelvora) " + std::string(settings::kVersion) + "\n" +
         std::string(settings::kVersionNotice);
}

std::string ListText() {
  std::string text;
  // Rows come in table order, ungrouped, with tabs between name, caption and direction; the
  // closing note starts with "# ", which sets it apart from the rows.
  for (const Command& command : CommandTable()) {
    if (command.name.empty()) continue;
    text += std::string(command.name) + '\t' + std::string(command.caption) + '\t' +
            Direction(command) + '\n';
  }
  return text + "# " + std::string(kOwnDigitsNote) + '\n';
}

}  // namespace zelvora::cli
