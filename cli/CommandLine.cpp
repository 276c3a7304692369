// zelvora-cli: runs one row of the command table with a file or standard input as its source pane
// and standard output (or a file) as its target pane.

#include <fcntl.h>
#include <getopt.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ciphers/UEncrypt.h"
#include "cli/Checksums.h"
#include "cli/ExitStatus.h"
#include "cli/Help.h"
#include "cli/Identification.h"
#include "cli/Io.h"
#include "cli/LineBreaks.h"
#include "cli/Options.h"
#include "codecs/ConvBaseX.h"
#include "codecs/Error.h"
#include "codecs/TextCharset.h"
#include "commands/CommandTable.h"
#include "commands/Identify.h"
#include "commands/Runner.h"
#include "commands/Streaming.h"

namespace {

using namespace zelvora;
using namespace zelvora::cli;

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
  std::vector<std::string> operands;
};

// The longest first line of a key file that is read: far beyond any key these options take (the
// key field's integer text, an RC4 key of 512 digits), and a bound on what a wrong file costs.
constexpr std::size_t kKeyLineBound = std::size_t{1} << 20;

// The first line of the file of `option`, without its line break, read whole; a first line
// longer than kKeyLineBound is refused, naming the file.
std::string firstLine(const std::string& path, std::string_view option) {
  Source source = Source::File(path);
  constexpr std::size_t kRead = 64 << 10;
  std::string line;
  for (;;) {
    const std::size_t start = line.size();
    line.resize(start + kRead);
    const std::size_t got = source.read(line.data() + start, kRead);
    line.resize(start + got);
    const std::size_t end = line.find_first_of("\r\n", start);
    if (end != std::string::npos) line.resize(end);
    if (line.size() > kKeyLineBound) {
      throw UsageError("the file '" + path + "' of " + std::string(option) +
                       " has a first line longer than 1 MiB");
    }
    if (end != std::string::npos || got == 0) return line;
  }
}

std::string rc4KeyOf(std::string_view hex, std::string_view from) {
  std::optional<std::string> bytes;
  if (hex.size() % 2 == 0) {
    try {
      bytes = HexToBytes(hex);
    } catch (const Error&) {
    }
  }
  if (!bytes || bytes->empty() || bytes->size() > 256) {
    throw UsageError(std::string(from) +
                     " takes an RC4 key of 1 to 256 bytes as hexadecimal digits, two per byte");
  }
  return *bytes;
}

Invocation parse(int argc, char** argv) {
  std::vector<::option> longOptions;
  std::string shortOptions = ":";  // ':' is returned for a missing value
  const auto options = Options();
  for (std::size_t k = 0; k < options.size(); ++k) {
    const Option& o = options[k];
    const int hasArgument = o.argument == Argument::none       ? no_argument
                            : o.argument == Argument::required ? required_argument
                                                               : optional_argument;
    longOptions.push_back({o.name.data(), hasArgument, nullptr, 256 + static_cast<int>(k)});
    if (o.letter != 0) {
      shortOptions += o.letter;
      if (o.argument == Argument::required) shortOptions += ':';
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  auto optionOf = [&](int code) -> const Option* {
    if (code >= 256 && code < 256 + static_cast<int>(options.size())) return &options[code - 256];
    for (const Option& o : options) {
      if (o.letter != 0 && o.letter == code) return &o;
    }
    return nullptr;
  };
  auto spelled = [&](const Option& o) { return "--" + std::string(o.name); };

  Invocation invocation;
  std::optional<std::string> keyText, keyFile, rc4Text, rc4File;
  opterr = 0;
  optind = 1;
  for (;;) {
    const int code = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
    if (code == -1) break;
    const std::string given = argv[optind - 1];
    if (code == '?' || code == ':') {
      const Option* known = optionOf(optopt);
      if (code == ':' && known != nullptr)
        throw UsageError("option '" + spelled(*known) + "' needs a value");
      if (known != nullptr) {
        throw UsageError("option '" + spelled(*known) + "' takes no value");
      }
      if (optopt != 0)
        throw UsageError("unknown option " + QuotedWord("-" + std::string(1, char(optopt))));
      const std::string name = given.substr(0, given.find('='));
      int matches = 0;
      for (const Option& o : options) matches += spelled(o).starts_with(name) ? 1 : 0;
      if (matches > 1) throw UsageError("option " + QuotedWord(name) + " is ambiguous");
      throw UsageError("unknown option " + QuotedWord(name));
    }
    const Option& option = *optionOf(code);
    const std::string value = optarg != nullptr ? optarg : "";
    switch (option.id) {
      case OptionId::output:
        invocation.output = value;
        if (value.empty()) throw UsageError("option '--output' needs a file name");
        break;
      case OptionId::key:
        keyText = value, keyFile.reset();
        break;
      case OptionId::keyFile:
        keyFile = value, keyText.reset();
        break;
      case OptionId::rc4Key:
        rc4Text = value, rc4File.reset();
        break;
      case OptionId::rc4KeyFile:
        rc4File = value, rc4Text.reset();
        break;
      case OptionId::text:
        invocation.charset = value;
        break;
      case OptionId::check:
        invocation.check = true;
        break;
      case OptionId::identify:
        invocation.identify = true;
        break;
      case OptionId::list:
      case OptionId::help:
      case OptionId::version:
        if (!invocation.shows) invocation.shows = option.id;
        break;
    }
  }
  for (int k = optind; k < argc; ++k) invocation.operands.emplace_back(argv[k]);
  if (invocation.shows) return invocation;

  if (rc4Text) invocation.rc4Key = rc4KeyOf(*rc4Text, "--rc4-key");
  if (rc4File) {
    invocation.rc4Key = rc4KeyOf(firstLine(*rc4File, "--rc4-key-file"),
                                 "the file '" + *rc4File + "' of --rc4-key-file");
  }
  if (keyText) invocation.keyField = *keyText;
  if (keyFile) invocation.keyField = firstLine(*keyFile, "--key-file");
  if (invocation.identify) {
    if (invocation.operands.size() > 1) {
      throw UsageError("extra operand " + QuotedWord(invocation.operands[1]) +
                       " (--identify takes one FILE)");
    }
    if (invocation.check) throw UsageError("option '--check' is for md5 and crc32");
    return invocation;
  }
  if (invocation.operands.empty()) throw UsageError("no command given");
  const Command* command = FindCommand(invocation.operands[0]);
  const bool sums = command != nullptr && SumsFiles(*command);
  if (invocation.operands.size() > 2 && !sums) {
    throw UsageError("extra operand " + QuotedWord(invocation.operands[2]) +
                     " (one COMMAND and one FILE)");
  }
  if (invocation.check && !sums) throw UsageError("option '--check' is for md5 and crc32");
  return invocation;
}

// The source pane is the input, the target pane the sink, the message dialog and the error box
// are standard error. With --text, the input is converted as a whole before the command and the
// result after it. A refusal or a result that a line break in the input caused gets a line more
// that says so (cli/LineBreaks.h).
class CommandLine final : public FrontEnd {
 public:
  CommandLine(const Command& command, Source& source, Sink& sink, std::string keyField,
              const TextCharset* text)
      : command_(command),
        source_(source),
        sink_(sink),
        keyField_(std::move(keyField)),
        text_(text),
        notes_(command) {}

  bool takesParts() const override { return true; }
  std::string_view holdSource(Pane) override {
    if (text_ == nullptr) {
      whole_ = source_.holdAll();
    } else {
      if (!converted_) converted_ = text_->toPane(source_.holdAll());
      whole_ = *converted_;
    }
    return *whole_;
  }
  // A regular file where the address space has room for it is mapped: a row gone through in
  // pieces lets each piece's pages go behind it, so memory stays bounded whatever the file's
  // size, and a row that checks its source checks it all at once, then writes its result as it
  // is made instead of holding all of it. Any other input (and a file under a tight
  // address-space limit) is read in pieces.
  std::optional<std::string_view> sourceAtHand(Pane pane) override {
    if (text_ != nullptr) return holdSource(pane);
    whole_ = source_.mappedWithRoomToSpare(!ChecksSource(command_));
    return whole_;
  }
  std::size_t readSource(char* into, std::size_t room) override {
    const std::size_t got = source_.read(into, room);
    notes_.saw({into, got});
    return got;
  }
  void releaseSource(std::size_t offset) override {
    noteWholeUpTo(offset);
    if (text_ == nullptr) source_.release(offset);
  }
  void writeTarget(Pane, std::string_view bytes) override {
    if (text_ != nullptr) {
      result_ += bytes;
    } else {
      sink_.write(bytes);
    }
  }

  std::string readKeyField() override { return keyField_; }
  void showMessage(std::string_view utf8) override {
    SayOnStandardError(utf8);
    // A source read a piece at a time is known only by what the notes kept of it.
    std::optional<std::string> hint = whole_ ? std::nullopt : notes_.refusalHint(utf8);
    if (!hint) hint = RefusalHint(command_, utf8, whole_.value_or(std::string_view()), keyField_);
    if (hint) SayOnStandardError(*hint);
  }
  void showError(std::string_view text) override { SayOnStandardError(CodePageToUtf8(text)); }
  void setLastJob(std::string_view) override {}

  // The command is done: its warning, if any; with --text, its result goes out now.
  void finish() {
    noteWholeUpTo(whole_ ? whole_->size() : 0);
    if (const std::optional<std::string> warning = notes_.warning()) SayOnStandardError(*warning);
    if (text_ != nullptr) sink_.write(text_->fromPane(result_));
  }

 private:
  // A source held or at hand is looked at for a line break read as data only as far as the
  // command has read it, so that no page of a mapped file is read twice.
  void noteWholeUpTo(std::size_t offset) {
    if (!whole_ || !ReadsLineBreaksAsData(command_) || offset <= notes_.seen()) return;
    notes_.saw(whole_->substr(notes_.seen(), offset - notes_.seen()));
  }

  const Command& command_;
  Source& source_;
  Sink& sink_;
  std::string keyField_;
  const TextCharset* text_;
  std::optional<std::string> converted_;
  std::optional<std::string_view> whole_;  // the source, when it was held or at hand
  SourceNotes notes_;                      // the source, when it was read a piece at a time
  std::string result_;
};

int show(OptionId what) {
  Sink sink = Sink::StandardOutput();
  sink.write(what == OptionId::help      ? HelpText()
             : what == OptionId::version ? VersionText()
                                         : ListText());
  sink.commit();
  return kExitDone;
}

// --identify: the decoders that accept the start of the input; status 1 when none does.
int identify(const Invocation& invocation, const TextCharset* text) {
  const bool fromFile = !invocation.operands.empty() && invocation.operands[0] != "-";
  Source source = fromFile ? Source::File(invocation.operands[0]) : Source::StandardInput();
  std::string start = IdentifiedStart(source);
  if (text != nullptr) start = text->toPane(start);
  CommandEnvironment environment = MakeEnvironment(invocation.rc4Key.value_or(DefaultRc4Key()));
  environment.keyField = invocation.keyField;
  const Identification found = IdentifyText(start, environment);
  Sink sink =
      invocation.output.empty() ? Sink::StandardOutput() : Sink::Replacing(invocation.output);
  sink.write(IdentificationText(found));
  sink.commit();
  return found.accepted > 0 ? kExitDone : kExitRefused;
}

int run(int argc, char** argv) {
  GuardStandardDescriptors();
  // A streamed command allocates and frees the same few blocks of a piece's size over and over:
  // they stay in the heap for the next piece instead of going back to the system and being
  // faulted in, page by page, again.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  Invocation invocation;
  try {
    invocation = parse(argc, argv);
  } catch (const UsageError& problem) {
    SayOnStandardError(problem.what());
    SayOnStandardError("Try 'zelvora-cli --help' for more information.");
    return kExitUsage;
  }
  if (invocation.shows) return show(*invocation.shows);

  std::optional<TextCharset> text;
  if (invocation.charset) {
    const std::string charset = invocation.charset->empty() ? LocaleCharset() : *invocation.charset;
    text = TextCharset::Open(charset);
    if (!text) {
      SayOnStandardError("unknown character set " + QuotedWord(charset) + " (see iconv --list)");
      SayOnStandardError("Try 'zelvora-cli --help' for more information.");
      return kExitUsage;
    }
  }
  if (invocation.identify) return identify(invocation, text ? &*text : nullptr);
  const std::string& name = invocation.operands[0];
  const Command* command = FindCommand(name);
  if (command == nullptr || command->name.empty()) {
    SayOnStandardError("no such command: " + QuotedWord(name) + " (see --list)");
    SayOnStandardError("Try 'zelvora-cli --help' for more information.");
    return kExitUsage;
  }

  if (SumsFiles(*command) && (invocation.check || invocation.operands.size() > 2)) {
    Sink sink =
        invocation.output.empty() ? Sink::StandardOutput() : Sink::Replacing(invocation.output);
    CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());
    return RunChecksums({*command,
                         {invocation.operands.begin() + 1, invocation.operands.end()},
                         invocation.check,
                         text ? &*text : nullptr,
                         environment},
                        sink);
  }

  const bool fromFile = invocation.operands.size() == 2 && invocation.operands[1] != "-";
  Source source = fromFile ? Source::File(invocation.operands[1]) : Source::StandardInput();
  Sink sink =
      invocation.output.empty() ? Sink::StandardOutput() : Sink::Replacing(invocation.output);
  CommandEnvironment environment = MakeEnvironment(invocation.rc4Key.value_or(DefaultRc4Key()));
  CommandLine frontEnd(*command, source, sink, invocation.keyField, text ? &*text : nullptr);
  switch (RunCommand(*command, frontEnd, environment)) {
    case Outcome::done:
      frontEnd.finish();
      sink.commit();
      return kExitDone;
    case Outcome::refused:
      return kExitRefused;
    case Outcome::failed:
    case Outcome::cancelled:
      break;
  }
  return kExitError;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const IoError& failure) {
    SayOnStandardError(failure.what());
    return kExitInputOutput;
  } catch (const std::bad_alloc&) {
    SayOnStandardError("Not enough memory.");
  } catch (const std::exception& error) {
    SayOnStandardError(error.what());
  }
  return kExitError;
}
