// zelvora-cli: runs one row of the command table with a file or standard input as its source pane
// and standard output (or a file) as its target pane.

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/Checksums.h"
#include "cli/ExitStatus.h"
#include "cli/Help.h"
#include "cli/Identification.h"
#include "cli/Io.h"
#include "cli/LineBreaks.h"
#include "cli/Options.h"
#include "cli/Translate.h"
#include "codecs/ConvBaseX.h"
#include "codecs/TextCharset.h"
#include "commands/CommandTable.h"
#include "commands/Failure.h"
#include "commands/Identify.h"
#include "commands/Runner.h"
#include "commands/Streaming.h"

namespace {

using namespace zelvora;
using namespace zelvora::cli;

// Memory that ran out, in the user's language.
std::string outOfMemoryWords(const OutOfMemory& failure) {
  switch (failure.phase) {
    case OutOfMemory::Phase::reading:
      return Tr("Not enough memory to read the text of the source pane.");
    case OutOfMemory::Phase::transforming:
      return Fill(Tr("Not enough memory for this command on a text of %1 bytes."),
                  {WithThousands(failure.bytes)});
    case OutOfMemory::Phase::writing:
      break;
  }
  return Fill(Tr("Not enough memory to show a result of %1 bytes."),
              {WithThousands(failure.bytes)});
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

  // The source.
  std::string_view holdSource(Pane) override {
    if (text_ == nullptr) {
      whole_ = source_.holdAll();
    } else {
      if (!converted_) converted_ = text_->toPane(source_.holdAll());
      whole_ = *converted_;
    }
    return *whole_;
  }
  // A regular file where the address space has room for it is mapped, its pages read as the
  // flow reaches them: a row gone through in pieces lets each piece's pages go behind it, so
  // memory stays bounded whatever the file's size, and a row that checks its source checks it
  // first (a piece at a time, up to the first refused piece), then writes its result as it is
  // made instead of holding all of it. Any other input (and a file under a tight address-space
  // limit) is read in pieces.
  std::optional<std::string_view> sourceAtHand(Pane pane) override {
    if (text_ != nullptr) return holdSource(pane);
    whole_ = source_.mappedWithRoomToSpare();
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

  // The target.
  bool takesParts() const override { return true; }
  void writeTarget(Pane, std::string_view bytes) override {
    if (text_ != nullptr) {
      result_ += bytes;
    } else {
      sink_.write(bytes);
    }
  }

  // The user.
  std::string readKeyField() override { return keyField_; }
  void showMessage(std::string_view utf8) override { SayOnStandardError(utf8); }
  void showFailure(const Failure& failure) override {
    if (const auto* refusal = std::get_if<Refusal>(&failure)) {
      sayRefusal(*refusal);
    } else if (const auto* memory = std::get_if<OutOfMemory>(&failure)) {
      SayOnStandardError(outOfMemoryWords(*memory));
    } else if (const auto* error = std::get_if<RoutineError>(&failure)) {
      SayOnStandardError(CodePageToUtf8(ErrorBoxText(error->message)));
    } else if (const auto* io = std::get_if<IoFailure>(&failure)) {
      inputOutputFailed_ = true;
      SayOnStandardError(io->reason);
    }
  }
  void setLastJob(std::string_view) override {}

  // The command failed because its input could not be read or its output written.
  bool inputOutputFailed() const { return inputOutputFailed_; }

  // The command is done: its warning, if any; with --text, its result goes out now.
  void finish() {
    noteWholeUpTo(whole_ ? whole_->size() : 0);
    if (const std::optional<std::string> warning = notes_.warning()) SayOnStandardError(*warning);
    if (text_ != nullptr) sink_.write(text_->fromPane(std::move(result_)));
  }

 private:
  void sayRefusal(const Refusal& refusal) {
    SayOnStandardError(refusal.message);
    // A source read a piece at a time is known only by what the notes kept of it.
    std::optional<std::string> hint = whole_ ? std::nullopt : notes_.refusalHint(refusal);
    if (!hint) hint = RefusalHint(refusal, whole_.value_or(std::string_view()), keyField_);
    if (hint) SayOnStandardError(*hint);
  }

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
  bool inputOutputFailed_ = false;
};

int show(OptionId what) {
  Sink sink = Sink::StandardOutput();
  sink.write(what == OptionId::help      ? HelpText()
             : what == OptionId::version ? VersionText()
                                         : ListText());
  sink.commit();
  return kExitDone;
}

// Bad usage: the message, then the hint to --help.
int usage(const std::string& message) {
  SayOnStandardError(message);
  SayOnStandardError(Tr("Try 'zelvora-cli --help' for more information."));
  return kExitUsage;
}

// A streamed command allocates and frees the same few blocks of a piece's size over and over:
// they stay in the heap for the next piece instead of going back to the system and being faulted
// in, page by page, again.
void keepPieceBlocksInTheHeap() {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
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

// The command's row once, through the flow: the file operand (or standard input) is its source
// pane, standard output (or the file of --output) its target.
int runOnce(const Command& command, const Invocation& invocation, const TextCharset* text) {
  const bool fromFile = invocation.operands.size() == 2 && invocation.operands[1] != "-";
  Source source = fromFile ? Source::File(invocation.operands[1]) : Source::StandardInput();
  Sink sink =
      invocation.output.empty() ? Sink::StandardOutput() : Sink::Replacing(invocation.output);
  CommandEnvironment environment = MakeEnvironment(invocation.rc4Key.value_or(DefaultRc4Key()));
  CommandLine frontEnd(command, source, sink, invocation.keyField, text);
  switch (RunCommand(command, frontEnd, environment)) {
    case Outcome::done:
      frontEnd.finish();
      sink.commit();
      return kExitDone;
    case Outcome::refused:
      return kExitRefused;
    case Outcome::failed:
      return frontEnd.inputOutputFailed() ? kExitInputOutput : kExitError;
    case Outcome::cancelled:
      break;
  }
  return kExitError;
}

int run(int argc, char** argv) {
  GuardStandardDescriptors();
  StartTranslations();
  keepPieceBlocksInTheHeap();
  Invocation invocation;
  try {
    invocation = ParseCommandLine(argc, argv);
  } catch (const UsageError& problem) {
    return usage(problem.what());
  }
  if (invocation.shows) return show(*invocation.shows);

  std::optional<TextCharset> text;
  if (invocation.charset) {
    const std::string charset = invocation.charset->empty() ? LocaleCharset() : *invocation.charset;
    text = TextCharset::Open(charset);
    if (!text)
      return usage(Fill(Tr("unknown character set %1 (see iconv --list)"), {QuotedWord(charset)}));
  }
  if (invocation.identify) return identify(invocation, text ? &*text : nullptr);
  const std::string& name = invocation.operands[0];
  const Command* command = FindCommand(name);
  if (command == nullptr || command->name.empty())
    return usage(Fill(Tr("no such command: %1 (see --list)"), {QuotedWord(name)}));

  if (SumsFiles(*command) &&
      (invocation.check || invocation.operands.size() > 2 || invocation.sumLines())) {
    Sink sink =
        invocation.output.empty() ? Sink::StandardOutput() : Sink::Replacing(invocation.output);
    CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());
    return RunChecksums({.command = *command,
                         .files = {invocation.operands.begin() + 1, invocation.operands.end()},
                         .environment = environment,
                         .text = text ? &*text : nullptr,
                         .check = invocation.check,
                         .tagged = invocation.tagged,
                         .zero = invocation.zero,
                         .report = invocation.report,
                         .strict = invocation.strict,
                         .ignoreMissing = invocation.ignoreMissing},
                        sink);
  }

  return runOnce(*command, invocation, text ? &*text : nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const IoError& failure) {
    SayOnStandardError(failure.what());
    return kExitInputOutput;
  } catch (const std::bad_alloc&) {
    SayOnStandardError(Tr("Not enough memory."));
  } catch (const std::exception& error) {
    SayOnStandardError(error.what());
  }
  return kExitError;
}
