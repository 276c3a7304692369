// zelvora-cli-texts: writes, at build time, the texts about zelvora-cli that are made from its
// option table and the command table, so that neither is written out a second time by hand.
//   zelvora-cli-texts bash OUT                    the bash completion
//   zelvora-cli-texts zsh OUT                     the zsh completion
//   zelvora-cli-texts page TEMPLATE VERSION OUT   the scdoc source of a manual page: the
//                                                 template with its lines @OPTIONS@ and
//                                                 @COMMANDS@ and the word @VERSION@ filled in,
//                                                 the lists in the language of messages (the
//                                                 catalogue's, as zelvora-cli finds it)

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/Checksums.h"
#include "cli/Help.h"
#include "cli/Options.h"
#include "cli/Translate.h"

namespace {

using namespace zelvora;
using namespace zelvora::cli;

// Text in scdoc, where "*", "_" and "\" would mark it up.
std::string scdoc(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // The backslash goes in front of the character itself, so "a_b" becomes "a\_b" and a backslash
    // becomes two.
    if (c == '*' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Each entry is the bold spellings, then the help on a line that begins with a tab. The output
// option gives "*-o*, *--output*=_FILE_"; an optional value is bracketed as "[=_CHARSET_]" to show
// that it can be left out.
std::string manOptions() {
  std::string out;
  for (const Option& option : Options()) {
    out += option.letter != 0 ? std::string("*-") + option.letter + "*, " : "";
    out += "*--" + std::string(option.name) + "*";
    if (option.argument == Argument::required) out += "=_" + std::string(option.value) + "_";
    if (option.argument == Argument::optional) out += "[=_" + std::string(option.value) + "_]";
    // Tr gets a bare pointer with no length, so the help texts in the table have to end in a zero
    // byte.
    out += "\n\t" + scdoc(Tr(option.help.data())) + ".\n\n";
  }
  return out;
}

std::string manCommands() {
  std::string out;
  for (const CommandGroup& group : CommandGroups()) {
    out += "## " + scdoc(Tr(group.title.data())) + "\n\n";
    for (const Command* command : group.commands) {
      out += "*" + scdoc(command->name) + "* (button *" + scdoc(command->button) + "*)\n\t\"" +
             scdoc(command->caption) + "\", " + scdoc(Direction(*command, true)) + ".\n\n";
    }
  }
  // The note follows the last group, so the template places it together with the lists through
  // @COMMANDS@.
  return out + scdoc(Tr(kOwnDigitsNote.data())) + "\n\n";
}

// The template with its lines @OPTIONS@ and @COMMANDS@ and the word @VERSION@ filled in.
bool page(const char* templatePath, std::string_view version, std::string& out) {
  std::ifstream in(templatePath);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // The whole line has to match: with a space before or after it, the marker would be copied to
    // the page as plain text. The lists put in here are not searched for @VERSION@.
    if (line == "@OPTIONS@") {
      out += manOptions();
      continue;
    }
    if (line == "@COMMANDS@") {
      out += manCommands();
      continue;
    }
    // The search starts again from the beginning of the line after each replacement, so several in
    // one line are filled in. The version must not contain the word itself, or the loop would keep
    // finding it. The 9 is the length of "@VERSION@".
    for (std::size_t at; (at = line.find("@VERSION@")) != std::string::npos;)
      line.replace(at, 9, version);
    out += line + "\n";
  }
  // The loop stops at the end of the template and at a read error alike; only the first sets eof,
  // so a half-read template is not taken for a page. An empty one gives an empty page.
  return in.eof();
}

// Rows without a name are left out. The words go inside single quotes in the bash script and are
// split at spaces there, so a name can hold neither.
std::string commandWords() {
  std::string words;
  for (const Command& command : CommandTable()) {
    if (command.name.empty()) continue;
    if (!words.empty()) words += ' ';
    words += command.name;
  }
  return words;
}

// The names and button names of the commands that sum any number of FILEs, as words.
std::string summingWords() {
  std::string words;
  for (const Command& command : CommandTable()) {
    if (command.name.empty() || !SumsFiles(command)) continue;
    if (!words.empty()) words += ' ';
    // Both spellings are listed because the scripts compare them with the word as the user typed
    // it.
    words += std::string(command.name) + ' ' + std::string(command.button);
  }
  return words;
}

// The options whose value may be the next word, as a bash pattern ("-o|--output|--key"): those
// whose value is a file, those whose value is anything else, or all of them.
enum class Values { files, others, all };
std::string optionsWithValues(Values which) {
  std::string pattern;
  for (const Option& option : Options()) {
    // An optional value has to be joined to its option with "=", so the word after such an option
    // is an operand and must not be skipped as a value.
    if (option.argument != Argument::required) continue;
    const bool file = option.completes == Completes::file;
    // With the present table, files gives "-o|--output|--key-file|--rc4-key-file" and others gives
    // "--key|--rc4-key". Each stands before ")" in a bash case, where an empty pattern would be a
    // syntax error, so neither group may run out of options.
    if ((which == Values::files && !file) || (which == Values::others && file)) continue;
    if (!pattern.empty()) pattern += '|';
    if (option.letter != 0) pattern += std::string("-") + option.letter + "|";
    pattern += "--" + std::string(option.name);
  }
  return pattern;
}

// The options whose value is a character set; it comes only after "=".
std::string charsetOptions() {
  std::string pattern;
  for (const Option& option : Options()) {
    if (option.completes != Completes::charset) continue;
    if (!pattern.empty()) pattern += '|';
    pattern += "--" + std::string(option.name);
  }
  return pattern;
}

std::string bash() {
  std::string optionWords;
  for (const Option& option : Options()) {
    if (!optionWords.empty()) optionWords += ' ';
    // The "=" marks the options that need a value; the script looks for it at the end of the
    // completion and then adds no space, so the value can follow at once.
    optionWords +=
        "--" + std::string(option.name) + (option.argument == Argument::required ? "=" : "");
  }
  std::ostringstream out;
  // The script first completes an option's value, then an option, then an operand. For "-o out md5
  // a" before the cursor, the loop skips "-o" with "out", takes "md5" as the command and counts
  // two operands, so files are offered only because md5 is in the summing list. The spaces around
  // that list and around $command make whole words match, not parts of names.
  out << "# bash completion for zelvora-cli; made from its option table and the command table\n"
      << "_zelvora_cli() {\n"
      << "  local cur prev words cword split\n"
      << "  _init_completion -s || return\n"
      << "  case $prev in\n"
      << "    " << optionsWithValues(Values::files) << ")\n"
      << "      _filedir\n"
      << "      return\n"
      << "      ;;\n"
      << "    " << optionsWithValues(Values::others) << ")\n"
      << "      return\n"
      << "      ;;\n"
      << "    " << charsetOptions() << ")\n"
      << "      if $split; then\n"
      << "        COMPREPLY=($(compgen -W \"$(iconv --list 2>/dev/null | sed 's,//,,g; s/,/ /g')\" "
         "-- \"$cur\"))\n"
      << "        return\n"
      << "      fi\n"
      << "      ;;\n"
      << "  esac\n"
      << "  $split && return\n"
      << "  if [[ $cur == -* ]]; then\n"
      << "    COMPREPLY=($(compgen -W '" << optionWords << "' -- \"$cur\"))\n"
      << "    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
      << "    return\n"
      << "  fi\n"
      << "  # The first word that is no option (nor an option's value) is the command; the\n"
      << "  # commands that sum files take any number of FILEs, the others one.\n"
      << "  local i operands=0 command= options=1\n"
      << "  for ((i = 1; i < cword; i++)); do\n"
      << "    if ((options)); then\n"
      << "      case ${words[i]} in\n"
      << "        " << optionsWithValues(Values::all) << ") ((i++)); continue ;;\n"
      << "        --) options=0; continue ;;\n"
      << "        -?*) continue ;;\n"
      << "      esac\n"
      << "    fi\n"
      << "    ((operands++ == 0)) && command=${words[i]}\n"
      << "  done\n"
      << "  if ((operands == 0)); then\n"
      << "    COMPREPLY=($(compgen -W '" << commandWords() << "' -- \"$cur\"))\n"
      << "  elif ((operands == 1)) || [[ ' " << summingWords()
      << " ' == *\" $command \"* ]]; then\n"
      << "    _filedir\n"
      << "  fi\n"
      << "} &&\n"
      << "  complete -F _zelvora_cli zelvora-cli\n";
  return out.str();
}

// The same as a pattern of zsh's case ("md5|btnEnMD5|crc32|...").
std::string summingPattern() {
  std::string pattern = summingWords();
  // Each space becomes a bar, which is right only while no name or button name contains a space.
  std::replace(pattern.begin(), pattern.end(), ' ', '|');
  return pattern;
}

// A single-quoted word of zsh.
std::string quoted(std::string_view text) {
  std::string out = "'";
  // A quote cannot be escaped inside single quotes, so the word is closed, an escaped quote added
  // and the word opened again: "it's" becomes 'it'\''s'.
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string zsh() {
  std::ostringstream out;
  out << "#compdef zelvora-cli\n"
      << "# zsh completion for zelvora-cli; made from its option table and the command table\n"
      << "\n"
      << "_zelvora_cli_commands() {\n"
      << "  local -a commands\n"
      << "  commands=(\n";
  for (const CommandGroup& group : CommandGroups()) {
    for (const Command* command : group.commands) {
      // _describe splits each entry at its first colon, so a name must not contain one, while a
      // caption may.
      out << "    "
          << quoted(std::string(command->name) + ":" + std::string(command->caption) + " (" +
                    Direction(*command) + ")")
          << "\n";
    }
  }
  // _arguments keeps the operands in the array line, so $line[1] is the command typed, by name or
  // by button name. With -s, single letters can be joined in one word; with -S, no options are
  // offered after "--".
  out << "  )\n"
      << "  _describe -t commands 'zelvora-cli command' commands\n"
      << "}\n"
      << "\n"
      << "# The FILEs after the first: only the commands that sum files take them.\n"
      << "_zelvora_cli_further_files() {\n"
      << "  case $line[1] in\n"
      << "    (" << summingPattern() << ") _files ;;\n"
      << "  esac\n"
      << "}\n"
      << "\n"
      << "_arguments -s -S \\\n";
  for (const Option& option : Options()) {
    std::string help(option.help);
    for (char& c : help)
      if (c == '[' || c == ']') c = c == '[' ? '(' : ')';
    // The charset test has to precede the general one, or --text would be labelled "value". Only
    // files get an action that completes; the other two give just a label.
    const std::string action = option.completes == Completes::file      ? ":file:_files"
                               : option.completes == Completes::charset ? ":charset:"
                               : option.argument != Argument::none      ? ":value:"
                                                                        : "";
    // For _arguments, "=" allows the value after an equals sign or as the next word, and "=-" only
    // after the sign, which is how getopt_long reads an optional value. The "+" of the short form
    // allows it joined or as the next word.
    const std::string longForm = "--" + std::string(option.name) +
                                 (option.argument == Argument::required   ? "="
                                  : option.argument == Argument::optional ? "=-"
                                                                          : "");
    if (option.letter != 0) {
      const std::string shortForm =
          std::string("-") + option.letter + (option.argument == Argument::required ? "+" : "");
      // For output this writes '(-o --output)'{-o+,--output=}'[...]:file:_files'. The braces stay
      // outside the quotes so that zsh expands them into one specification per spelling; the list
      // in parentheses stops either spelling being offered once one is given.
      out << "  '(-" << option.letter << " --" << option.name << ")'{" << shortForm << ","
          << longForm << "}" << quoted("[" + help + "]" + action) << " \\\n";
    } else {
      out << "  " << quoted(longForm + "[" + help + "]" + action) << " \\\n";
    }
  }
  // The second operand is completed as a file for any command; from the third on, the function
  // above decides by the command. The last line has no backslash, as it ends the call.
  out << "  '1:command:_zelvora_cli_commands' \\\n"
      << "  '2:file:_files' \\\n"
      << "  '*:file:_zelvora_cli_further_files'\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  // This comes before any text is built, since the manual page's lists pass through Tr.
  StartTranslations();
  const std::string_view what = argc > 1 ? argv[1] : "";
  std::string text;
  const char* out = nullptr;
  // argc counts the program's own name too, so 3 means the word and OUT. A wrong number of
  // arguments falls through to the usage message and status 64.
  if (what == "bash" && argc == 3) {
    text = bash();
    out = argv[2];
  } else if (what == "zsh" && argc == 3) {
    text = zsh();
    out = argv[2];
  } else if (what == "page" && argc == 5) {
    // The text is complete before OUT is opened, so a template that cannot be read leaves an
    // existing OUT as it was.
    if (!page(argv[2], argv[3], text)) {
      std::cerr << "zelvora-cli-texts: " << argv[2] << ": cannot be read\n";
      return 1;
    }
    out = argv[4];
  } else {
    std::cerr << "usage: zelvora-cli-texts bash OUT | zsh OUT | page TEMPLATE VERSION OUT\n";
    return 64;
  }
  std::ofstream file(out, std::ios::binary);
  file << text;
  // Closing writes out what is still buffered, so the test after it also catches a late failure
  // such as a full disk, as well as a file that could not be opened.
  file.close();
  if (!file) {
    std::cerr << "zelvora-cli-texts: " << out << ": cannot be written\n";
    return 1;
  }
  return 0;
}
