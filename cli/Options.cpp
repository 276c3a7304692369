#include "cli/Options.h"

#include <getopt.h>

#include <algorithm>
#include <array>

#include "cli/Checksums.h"
#include "cli/Io.h"
#include "cli/Translate.h"
#include "codecs/Error.h"
#include "codecs/HexText.h"

namespace zelvora::cli {
namespace {

constexpr std::array kOptions = {
    Option{OptionId::output, "output", 'o', Argument::required, "FILE",
           TrMark("write the result to FILE, replaced once it is done"), Completes::file},
    Option{OptionId::key, "key", 0, Argument::required, "TEXT",
           TrMark("the XOR commands' key field (default 8461)")},
    Option{OptionId::keyFile, "key-file", 0, Argument::required, "FILE",
           TrMark("the key field's text: the first line of FILE"), Completes::file},
    Option{OptionId::rc4Key, "rc4-key", 0, Argument::required, "HEX",
           TrMark("the RC4 key: 1 to 256 bytes in hexadecimal digits")},
    Option{OptionId::rc4KeyFile, "rc4-key-file", 0, Argument::required, "FILE",
           TrMark("the RC4 key: the first line of FILE"), Completes::file},
    Option{OptionId::text, "text", 0, Argument::optional, "CHARSET",
           TrMark("text in CHARSET in and out (default: the locale's)"), Completes::charset},
    Option{OptionId::check, "check", 'c', Argument::none, "",
           TrMark("md5, crc32: check the files named in FILE's lines")},
    Option{OptionId::named, "named", 0, Argument::none, "",
           TrMark("md5, crc32: SUM  NAME lines even for one FILE")},
    Option{OptionId::tag, "tag", 0, Argument::none, "",
           TrMark("md5, crc32: lines MD5 (NAME) = DIGEST")},
    Option{OptionId::zero, "zero", 'z', Argument::none, "",
           TrMark("md5, crc32: end lines with a zero byte, no escapes")},
    Option{OptionId::ignoreMissing, "ignore-missing", 0, Argument::none, "",
           TrMark("with --check: pass over files that do not exist")},
    Option{OptionId::quiet, "quiet", 0, Argument::none, "",
           TrMark("with --check: no line for a file that matched")},
    Option{OptionId::status, "status", 0, Argument::none, "",
           TrMark("with --check: write nothing; the status tells")},
    Option{OptionId::strict, "strict", 0, Argument::none, "",
           TrMark("with --check: fail a list with a malformed line")},
    Option{OptionId::warn, "warn", 'w', Argument::none, "",
           TrMark("with --check: warn of each malformed line")},
    Option{OptionId::identify, "identify", 0, Argument::none, "",
           TrMark("the decoders that accept FILE, each result's start")},
    Option{OptionId::list, "list", 0, Argument::none, "",
           TrMark("list the commands: name, caption, panes")},
    Option{OptionId::help, "help", 'h', Argument::none, "", TrMark("show this help and exit")},
    Option{OptionId::version, "version", 0, Argument::none, "",
           TrMark("show the version and exit")},
};

// getopt_long returns kLongCode + k for the long form of option k, and the letter for its short
// form.
constexpr int kLongCode = 256;

// The longest first line of a key file that is read: far beyond any key these options take (the
// key field's integer text, an RC4 key of 512 digits), and a bound on what a wrong file costs.
constexpr std::size_t kKeyLineBound = std::size_t{1} << 20;

// The option table as getopt_long takes it.
struct GetoptTables {
  std::vector<::option> longOptions;
  std::string shortOptions = ":";  // ':' is returned for a missing value
};

GetoptTables getoptTables() {
  GetoptTables tables;
  for (std::size_t k = 0; k < kOptions.size(); ++k) {
    const Option& o = kOptions[k];
    const int hasArgument = o.argument == Argument::none       ? no_argument
                            : o.argument == Argument::required ? required_argument
                                                               : optional_argument;
    tables.longOptions.push_back(
        {o.name.data(), hasArgument, nullptr, kLongCode + static_cast<int>(k)});
    if (o.letter != 0) {
      tables.shortOptions += o.letter;
      if (o.argument == Argument::required) tables.shortOptions += ':';
    }
  }
  tables.longOptions.push_back({nullptr, 0, nullptr, 0});
  return tables;
}

// The option of a code getopt_long returned, or of the letter in optopt; nullptr for none.
const Option* optionOf(int code) {
  if (code >= kLongCode && code < kLongCode + static_cast<int>(kOptions.size()))
    return &kOptions[std::size_t(code - kLongCode)];
  for (const Option& o : kOptions) {
    if (o.letter != 0 && o.letter == code) return &o;
  }
  return nullptr;
}

std::string spelled(const Option& o) {
  return "--" + std::string(o.name);
}

const Option* optionById(OptionId id) {
  for (const Option& o : kOptions) {
    if (o.id == id) return &o;
  }
  return nullptr;
}

// What getopt_long's '?' (an unknown option, or a value where none is taken) or ':' (a missing
// value) means; `given` is the argument it was found in.
[[noreturn]] void refuseOption(int code, const std::string& given) {
  const Option* known = optionOf(optopt);
  if (code == ':' && known != nullptr)
    throw UsageError(Fill(Tr("option '%1' needs a value"), {spelled(*known)}));
  if (known != nullptr) throw UsageError(Fill(Tr("option '%1' takes no value"), {spelled(*known)}));
  if (optopt != 0)
    throw UsageError(
        Fill(Tr("unknown option %1"), {QuotedWord("-" + std::string(1, char(optopt)))}));
  const std::string name = given.substr(0, given.find('='));
  int matches = 0;
  for (const Option& o : kOptions) matches += spelled(o).starts_with(name) ? 1 : 0;
  if (matches > 1) throw UsageError(Fill(Tr("option %1 is ambiguous"), {QuotedWord(name)}));
  throw UsageError(Fill(Tr("unknown option %1"), {QuotedWord(name)}));
}

// The keys as the options gave them, read once every option is known: the last of --key and
// --key-file counts, and so for the RC4 key.
struct KeyOptions {
  std::optional<std::string> keyText, keyFile, rc4Text, rc4File;
};

// The options only md5 and crc32 take; false for any other.
bool takeSumOption(OptionId id, Invocation& invocation) {
  switch (id) {
    case OptionId::check:
      invocation.check = true;
      break;
    case OptionId::named:
      invocation.named = true;
      break;
    case OptionId::tag:
      invocation.tagged = true;
      break;
    case OptionId::zero:
      invocation.zero = true;
      break;
    case OptionId::ignoreMissing:
      invocation.ignoreMissing = true;
      break;
    case OptionId::strict:
      invocation.strict = true;
      break;
    case OptionId::quiet:
    case OptionId::status:
    case OptionId::warn:
      invocation.reportOption = id;
      invocation.report = id == OptionId::quiet    ? CheckReport::quiet
                          : id == OptionId::status ? CheckReport::status
                                                   : CheckReport::warn;
      break;
    default:
      return false;
  }
  if (!invocation.firstForSums) invocation.firstForSums = id;
  return true;
}

void take(const Option& option, const std::string& value, Invocation& invocation,
          KeyOptions& keys) {
  if (takeSumOption(option.id, invocation)) return;
  switch (option.id) {
    case OptionId::output:
      invocation.output = value;
      if (value.empty()) throw UsageError(Tr("option '--output' needs a file name"));
      break;
    case OptionId::key:
      keys.keyText = value, keys.keyFile.reset();
      break;
    case OptionId::keyFile:
      keys.keyFile = value, keys.keyText.reset();
      break;
    case OptionId::rc4Key:
      keys.rc4Text = value, keys.rc4File.reset();
      break;
    case OptionId::rc4KeyFile:
      keys.rc4File = value, keys.rc4Text.reset();
      break;
    case OptionId::text:
      invocation.charset = value;
      break;
    case OptionId::identify:
      invocation.identify = true;
      break;
    case OptionId::list:
    case OptionId::help:
    case OptionId::version:
      if (!invocation.shows) invocation.shows = option.id;
      break;
    default:
      break;
  }
}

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
      throw UsageError(Fill(Tr("the file %1 of %2 has a first line longer than 1 MiB"),
                            {QuotedWord(path), option}));
    }
    if (end != std::string::npos || got == 0) return line;
  }
}

// The RC4 key of `hex`; `refusal` is the usage error for a key that is none.
std::string rc4KeyOf(std::string_view hex, const std::string& refusal) {
  std::optional<std::string> bytes;
  if (hex.size() % 2 == 0) {
    try {
      bytes = HexToBytes(hex);
    } catch (const Error&) {
    }
  }
  if (!bytes || bytes->empty() || bytes->size() > 256) throw UsageError(refusal);
  return *bytes;
}

void readKeys(const KeyOptions& keys, Invocation& invocation) {
  if (keys.rc4Text) {
    invocation.rc4Key = rc4KeyOf(
        *keys.rc4Text,
        Tr("--rc4-key takes an RC4 key of 1 to 256 bytes as hexadecimal digits, two per byte"));
  }
  if (keys.rc4File) {
    invocation.rc4Key = rc4KeyOf(firstLine(*keys.rc4File, "--rc4-key-file"),
                                 Fill(Tr("the file %1 of --rc4-key-file takes an RC4 key of 1 to "
                                         "256 bytes as hexadecimal digits, two per byte"),
                                      {QuotedWord(*keys.rc4File)}));
  }
  if (keys.keyText) invocation.keyField = *keys.keyText;
  if (keys.keyFile) invocation.keyField = firstLine(*keys.keyFile, "--key-file");
}

// One COMMAND and at most one FILE, but for the rows that sum several files; --check and --text
// only where they apply.
void checkOperands(const Invocation& invocation) {
  if (invocation.identify) {
    if (invocation.operands.size() > 1) {
      throw UsageError(Fill(Tr("extra operand %1 (--identify takes one FILE)"),
                            {QuotedWord(invocation.operands[1])}));
    }
    if (invocation.firstForSums) {
      throw UsageError(Fill(Tr("option '%1' is for md5 and crc32"),
                            {spelled(*optionById(*invocation.firstForSums))}));
    }
    return;
  }
  if (invocation.operands.empty()) throw UsageError(Tr("no command given"));
  const Command* command = FindCommand(invocation.operands[0]);
  const bool sums = command != nullptr && SumsFiles(*command);
  if (invocation.operands.size() > 2 && !sums) {
    throw UsageError(Fill(Tr("extra operand %1 (one COMMAND and one FILE)"),
                          {QuotedWord(invocation.operands[2])}));
  }
  if (invocation.firstForSums && !sums) {
    throw UsageError(Fill(Tr("option '%1' is for md5 and crc32"),
                          {spelled(*optionById(*invocation.firstForSums))}));
  }
  // A sum is of the file's bytes: converted, they would give another sum, and a list of sums
  // could no longer be checked by md5sum.
  const bool namesAFile =
      invocation.check || std::any_of(invocation.operands.begin() + 1, invocation.operands.end(),
                                      [](const std::string& operand) { return operand != "-"; });
  if (sums && invocation.charset && namesAFile) {
    throw UsageError(
        Tr("option '--text' converts standard input only with md5 and crc32: they "
           "sum each file's bytes as they are"));
  }
}

// The options of md5 and crc32 that go with --check or without it, refused as md5sum refuses
// them, in its order.
void checkSumOptions(const Invocation& invocation) {
  auto spelledId = [](OptionId id) { return spelled(*optionById(id)); };
  if (invocation.check) {
    if (invocation.zero) {
      throw UsageError(Fill(Tr("the %1 option is not supported when verifying checksums"),
                            {spelledId(OptionId::zero)}));
    }
    for (const auto& [given, id] : {std::pair{invocation.tagged, OptionId::tag},
                                    std::pair{invocation.named, OptionId::named}}) {
      if (given) {
        throw UsageError(
            Fill(Tr("the %1 option is meaningless when verifying checksums"), {spelledId(id)}));
      }
    }
    return;
  }
  const std::optional<OptionId> checkOnly = invocation.ignoreMissing  ? OptionId::ignoreMissing
                                            : invocation.reportOption ? invocation.reportOption
                                            : invocation.strict ? std::optional(OptionId::strict)
                                                                : std::nullopt;
  if (checkOnly) {
    throw UsageError(Fill(Tr("the %1 option is meaningful only when verifying checksums"),
                          {spelledId(*checkOnly)}));
  }
}

}  // namespace

std::span<const Option> Options() {
  return kOptions;
}

Invocation ParseCommandLine(int argc, char** argv) {
  const GetoptTables tables = getoptTables();
  Invocation invocation;
  KeyOptions keys;
  opterr = 0;
  optind = 1;
  for (;;) {
    const int code =
        getopt_long(argc, argv, tables.shortOptions.c_str(), tables.longOptions.data(), nullptr);
    if (code == -1) break;
    if (code == '?' || code == ':') refuseOption(code, argv[optind - 1]);
    take(*optionOf(code), optarg != nullptr ? optarg : "", invocation, keys);
  }
  for (int k = optind; k < argc; ++k) invocation.operands.emplace_back(argv[k]);
  if (invocation.shows) return invocation;
  readKeys(keys, invocation);
  checkOperands(invocation);
  checkSumOptions(invocation);
  return invocation;
}

}  // namespace zelvora::cli
