// zelvora-cli: runs one row of the command table with standard input as its source pane and
// standard output as its target pane.

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BuildSettings.h"
#include "app/commands/CommandTable.h"
#include "app/commands/Runner.h"
#include "ciphers/UEncrypt.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"

namespace {

using namespace zelvora;

// The --help text spells these numbers out, so a change here has to be made there too. Success is
// a plain 0 in main.
constexpr int kExitRefused = 1;
constexpr int kExitError = 2;
constexpr int kExitUsage = 64;

constexpr std::string_view kUsage =
    "usage: zelvora-cli [--key TEXT] [--rc4-key HEX] COMMAND  (--list, --help, --version)";

// Collects the stream in chunks of up to 65536 bytes. A short read does not end the loop, only one
// that yields nothing does, and zero bytes are kept because append takes the count.
std::string readAll(std::FILE* file) {
  std::string data;
  std::vector<char> buffer(1 << 16);
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
    data.append(buffer.data(), got);
  return data;
}

std::string_view paneName(Pane pane) {
  switch (pane) {
    case Pane::encode:
      return "upper";
    case Pane::decode:
      return "lower";
    case Pane::none:
      break;
  }
  return "none";
}

// An odd number of digits, such as "abc", is turned down before the conversion. An Error thrown by
// HexToBytes becomes nullopt as well, so main has one failure to report as a usage error.
std::optional<std::string> parseHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  try {
    return HexToBytes(hex);
  } catch (const Error&) {
    return std::nullopt;
  }
}

// Standard input is the source pane, standard output the target pane, standard error the
// message dialog and the error box.
class CommandLine final : public FrontEnd {
 public:
  explicit CommandLine(std::string keyField) : keyField_(std::move(keyField)) {}

  // The Pane argument is ignored, since there is one input stream whichever pane the command names
  // as its source. The read runs on to the end of that stream.
  std::string readPane(Pane) override { return readAll(stdin); }
  // The length comes from the view, so zero bytes are written like any others.
  void writePane(Pane, std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  }
  std::string readKeyField() override { return keyField_; }
  void showMessage(std::string_view utf8) override { std::cerr << utf8 << '\n'; }
  // Error texts arrive in the pane code page and are converted here, whereas those of showMessage
  // are UTF-8 already.
  void showError(std::string_view text) override { std::cerr << CodePageToUtf8(text) << '\n'; }
  void setLastJob(std::string_view) override {}

 private:
  std::string keyField_;
};

// Returns the exit status so that main can report and leave in one statement. An empty problem
// prints the usage line alone.
int usage(std::string_view problem) {
  if (!problem.empty()) std::cerr << "zelvora-cli: " << problem << '\n';
  std::cerr << kUsage << '\n';
  return kExitUsage;
}

void listCommands() {
  for (const Command& command : CommandTable()) {
    // A row without a name cannot be run from here; main refuses it too, so the list and the
    // lookup agree.
    if (command.name.empty()) continue;
    std::cout << command.name << '\t' << command.caption << '\t' << paneName(command.source)
              << " -> " << paneName(command.target) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string keyField(kDefaultKeyField);
  std::string rc4Key = DefaultRc4Key();
  std::string_view commandName;
  // Arguments take effect from left to right, and the first that ends the program wins: "--help
  // --bogus" prints the help and returns 0, "--bogus --help" returns 64. A repeated --key or
  // --rc4-key replaces the earlier value.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::cout << kUsage << "\n"
                << "Reads the source pane from standard input and writes the target pane to "
                   "standard output.\n"
                << "Exit status: 0 done, 1 refused by a check, 2 error, 64 usage.\n";
      return 0;
    }
    if (argument == "--version") {
      std::cout << "zelvora-cli " << settings::kVersion << '\n';
      return 0;
    }
    if (argument == "--list") {
      listCommands();
      return 0;
    }
    if (argument == "--key" || argument == "--rc4-key") {
      if (i + 1 >= argc) return usage(std::string(argument) + " needs a value");
      // The next argument is taken as it stands, even with a leading dash: "--key --list" sets the
      // key to "--list" and lists nothing.
      const std::string_view value = argv[++i];
      if (argument == "--key") {
        keyField = value;
      } else if (auto bytes = parseHex(value)) {
        rc4Key = *bytes;
      } else {
        return usage("--rc4-key takes hexadecimal digits, two per byte");
      }
      continue;
    }
    if (argument.starts_with("-")) return usage("unknown option " + std::string(argument));
    if (!commandName.empty()) return usage("one command at a time");
    commandName = argument;
  }
  if (commandName.empty()) return usage("no command given");

  const Command* command = FindCommand(commandName);
  if (command == nullptr || command->name.empty()) {
    return usage("no such command: " + std::string(commandName) + " (see --list)");
  }

  // Reached only once the whole command line is accepted, so a usage error leaves standard input
  // unread.
  CommandEnvironment environment = MakeEnvironment(rc4Key);
  CommandLine frontEnd(keyField);
  switch (RunCommand(*command, frontEnd, environment)) {
    case Outcome::done:
      return 0;
    case Outcome::refused:
      return kExitRefused;
    case Outcome::failed:
    // A cancelled command shares the exit status of a failed one.
    case Outcome::cancelled:
      break;
  }
  return kExitError;
}
