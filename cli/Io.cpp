/*
 * Carries a command's bytes in and out and turns failures into IoError with a readable reason.
 * Source wraps a FileSource and registers its mapping with the signal handler, because a fault in
 * mapped memory arrives as SIGBUS and not as a return value. Sink writes to standard output or to
 * a FileReplacement, and its result is finished only by commit(). The mapping's details sit in
 * globals that the handler reads, so they describe one mapping at a time.
 */
#include "cli/Io.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "cli/Translate.h"
#include "files/EndingSignals.h"

namespace zelvora::cli {
namespace {

// Has the same value as kExitInputOutput in cli/ExitStatus.h; the two must change together.
constexpr int kExitInputOutput = 74;
constexpr std::string_view kProgram = "zelvora-cli: ";
constexpr const char* kChangedWhileRead = TrMark("changed while being read");

// ---------------------------------------------------------------------------------------------
// Signals

// What the signal handlers need, set before a signal can come: the mapped input, and the two
// messages that a failed read of it ends the program with.
const char* gMappingStart = nullptr;
std::size_t gMappingSize = 0;
int gMappingDescriptor = -1;
off_t gMappingEnd = 0;  // the file's size when it was mapped
// The messages are composed beforehand in fixed buffers, because a signal handler must not
// allocate memory or look up translations.
char gMappingFailed[PATH_MAX + 128];
std::size_t gMappingFailedSize = 0;
char gMappingCut[PATH_MAX + 128];
std::size_t gMappingCutSize = 0;

// A mapped file whose pages cannot be read (cut short meanwhile, or an I/O error) ends the
// program with its message.
void onEndingSignal(int signal, const siginfo_t& info) {
  const char* at = static_cast<const char*>(info.si_addr);
  // A signal other than SIGBUS, or a fault outside the registered mapping, is not the input's
  // doing, so the handler returns without a message.
  if (signal != SIGBUS || gMappingStart == nullptr || at < gMappingStart ||
      at >= gMappingStart + gMappingSize) {
    return;
  }
  struct stat status {};
  // A file now smaller than when it was mapped was cut short: mapped at 10000 bytes and now 4096,
  // it gets the "changed" message. Otherwise the message for an I/O error is used.
  const bool cut = fstat(gMappingDescriptor, &status) == 0 && status.st_size < gMappingEnd;
  [[maybe_unused]] const ssize_t said = cut ? ::write(2, gMappingCut, gMappingCutSize)
                                            : ::write(2, gMappingFailed, gMappingFailedSize);
  // _exit may be called in a signal handler; exit may not, as it runs exit handlers and flushes
  // streams.
  _exit(kExitInputOutput);
}

// Every ending signal removes the new file of -o, and a read error of a mapped input is told.
void catchEndingSignals() {
  CatchEndingSignals(onEndingSignal);
}

void ignoreFileSizeSignal() {
  // With the signal ignored, a write beyond the limit fails with EFBIG, which Sink::write can
  // report.
  signal(SIGXFSZ, SIG_IGN);
}

std::size_t messageInto(char* into, std::size_t room, const std::string& name,
                        std::string_view reason) {
  const int length =
      std::snprintf(into, room, "%.*s%s: %.*s\n", static_cast<int>(kProgram.size()),
                    kProgram.data(), name.c_str(), static_cast<int>(reason.size()), reason.data());
  // snprintf returns the length the whole message would have had, so it is held to what fits: with
  // room for 4224 bytes, a message of 5000 counts as 4223. A negative result counts as 0.
  return std::min(static_cast<std::size_t>(std::max(length, 0)), room - 1);
}

void registerMapping(const char* start, std::size_t size, int descriptor, off_t end,
                     const std::string& name) {
  gMappingFailedSize = messageInto(gMappingFailed, sizeof gMappingFailed, name, strerror(EIO));
  gMappingCutSize = messageInto(gMappingCut, sizeof gMappingCut, name, Tr(kChangedWhileRead));
  gMappingDescriptor = descriptor;
  gMappingEnd = end;
  gMappingSize = size;
  // Set after the messages, descriptor and sizes, because the handler takes a non-null start to
  // mean that the rest is ready.
  gMappingStart = start;
  catchEndingSignals();
}

// The reason a file of -o could not be replaced, in the user's language.
std::string replaceErrorText(const ReplaceError& error) {
  // Copied at once, because a later strerror call may overwrite the text it returned.
  const std::string reason = std::strerror(error.error());
  switch (error.kind()) {
    case ReplaceError::Kind::file:
      // The system's reason says enough for the file itself, so it is returned alone below.
      break;
    case ReplaceError::Kind::folder:
      return Fill(Tr("its folder %1: %2"), {QuotedName(error.folder()), reason});
    case ReplaceError::Kind::accessList:
      return Fill(Tr("its access list cannot be given to the new file: %1"), {reason});
    case ReplaceError::Kind::linkOfAnotherUser:
      return Fill(Tr("%1 (a link of another user in a sticky folder that anyone may write to is "
                     "not followed)"),
                  {reason});
    case ReplaceError::Kind::changed:
      return Tr("changed while being opened");
    case ReplaceError::Kind::notRegular:
      return Tr("it is not a regular file");
    case ReplaceError::Kind::pipeWithoutReader:
      return Tr("no process reads from this named pipe");
    case ReplaceError::Kind::socket:
      return Tr("it is a socket, not a file");
  }
  return reason;
}

}  // namespace

IoError::IoError(const std::string& name, int error)
    : InputOutputError(name + ": " + std::strerror(error)) {}

IoError::IoError(const std::string& name, std::string_view reason)
    : InputOutputError(name + ": " + std::string(reason)) {}

void GuardStandardDescriptors() {
  // Must run before the program opens other files. open() returns the lowest free number, so going
  // upwards normally fills the very gap found; dup2 covers the case where it does not.
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

void SayOnStandardError(std::string_view message) {
  std::string line(kProgram);
  line += message;
  line += '\n';
  WriteAll(2, line);
}

// ---------------------------------------------------------------------------------------------
// Source

namespace {

// A read error's reason in the user's language.
std::string readErrorText(const SourceReadError& error) {
  return error.changed() ? Tr(kChangedWhileRead) : std::strerror(error.error());
}

}  // namespace

Source::Source(int descriptor, std::string name, bool owned)
    : file_(descriptor, owned), name_(std::move(name)) {}

Source Source::StandardInput() {
  return Source(0, Tr("standard input"), false);
}

Source Source::File(const std::string& path) {
  // O_NOCTTY keeps a terminal given as FILE from becoming the controlling terminal, and O_CLOEXEC
  // keeps the descriptor out of programs started later.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) throw IoError(QuotedName(path), errno);
  return Source(descriptor, QuotedName(path), true);
}

Source::~Source() {
  // Runs before file_ is destroyed, so the handler stops claiming these addresses before the
  // mapping can go away.
  if (file_.mapping()) gMappingStart = nullptr;
}

void Source::guardMapping() {
  // Does nothing without a mapping or when this one is already registered, so it can follow every
  // call that may create one.
  if (const auto mapping = file_.mapping(); mapping && gMappingStart != mapping->start) {
    registerMapping(mapping->start, mapping->size, mapping->descriptor, mapping->end, name_);
  }
}

std::string_view Source::holdAll() {
  try {
    const std::string_view whole = file_.holdAll(true);
    // Registered before the view is handed out, so the caller's first read of a mapped page is
    // already covered.
    guardMapping();
    return whole;
  } catch (const SourceReadError& error) {
    throw IoError(name_, readErrorText(error));
  }
}

std::optional<std::string_view> Source::mappedWithRoomToSpare() {
  const auto whole = file_.mappedWithRoomToSpare();
  guardMapping();
  return whole;
}

std::size_t Source::read(char* into, std::size_t room) {
  try {
    return file_.read(into, room);
  } catch (const SourceReadError& error) {
    throw IoError(name_, readErrorText(error));
  }
}

// ---------------------------------------------------------------------------------------------
// Sink

Sink::Sink(int descriptor, std::string name) : descriptor_(descriptor), name_(std::move(name)) {
  // Done in the constructor, so it holds for standard output and for files alike.
  ignoreFileSizeSignal();
}

Sink Sink::StandardOutput() {
  Sink sink(1, Tr("standard output"));
  sink.terminal_ = isatty(1) == 1;
  return sink;
}

Sink Sink::Replacing(const std::string& path) {
  if (path == "-") return StandardOutput();
  // The handlers are in place before the new file is created, so a signal in between cannot leave
  // it behind.
  catchEndingSignals();
  try {
    auto replacement = std::make_unique<FileReplacement>(path);
    // The descriptor is borrowed from the replacement, which the sink then keeps; commit()
    // therefore leaves this descriptor to it.
    Sink sink(replacement->descriptor(), QuotedName(path));
    sink.replacement_ = std::move(replacement);
    return sink;
  } catch (const ReplaceError& error) {
    throw IoError(QuotedName(path), replaceErrorText(error));
  }
}

Sink::Sink(Sink&& other) noexcept
    : descriptor_(other.descriptor_),
      name_(std::move(other.name_)),
      replacement_(std::move(other.replacement_)),
      terminal_(other.terminal_),
      wrote_(other.wrote_),
      last_(other.last_) {
  // Leaves the moved-from sink without a usable descriptor, so a stray write through it fails
  // instead of reaching the output.
  other.descriptor_ = -1;
}

Sink::~Sink() = default;

void Sink::write(std::string_view bytes) {
  if (const int error = WriteAll(descriptor_, bytes); error != 0) throw IoError(name_, error);
  // An empty piece has no last byte and must not count as output, or commit() would judge the line
  // break wrongly.
  if (!bytes.empty()) {
    wrote_ = true;
    last_ = bytes.back();
  }
}

void Sink::commit() {
  // "Hello" gets a line break on a terminal, while "Hello\n" and an empty result get none. It goes
  // through write(), so a failure is raised too.
  if (terminal_ && wrote_ && last_ != '\n') write("\n");
  if (replacement_ != nullptr) {
    try {
      replacement_->commit();
    } catch (const ReplaceError& error) {
      throw IoError(name_, replaceErrorText(error));
    }
    // The new file is already in place here, so a lost attribute is only reported and does not
    // fail the command.
    for (const LostAttribute& lost : replacement_->lostAttributes()) {
      SayOnStandardError(Fill(Tr("%1: its extended attribute %2 was not kept: %3"),
                              {name_, QuotedWord(lost.name), std::strerror(lost.error)}));
    }
    return;
  }
  const int descriptor = descriptor_;
  // Cleared before close, so the number is not used again even if close fails.
  descriptor_ = -1;
  // close can report a write error that came late, so its result counts; EINTR is not taken as a
  // failed write.
  if (close(descriptor) != 0 && errno != EINTR) throw IoError(name_, errno);
}

}  // namespace zelvora::cli
