#include "cli/Io.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "cli/Translate.h"
#include "codecs/Parallel.h"

namespace zelvora::cli {
namespace {

constexpr int kExitInputOutput = 74;
constexpr std::string_view kProgram = "zelvora-cli: ";
constexpr const char* kChangedWhileRead = TrMark("changed while being read");

// ---------------------------------------------------------------------------------------------
// Names in messages

// The length of the character at `at`, and whether a terminal shows it as it is: a UTF-8
// character but the controls (C0, DEL, C1) and the line and paragraph separators. A byte that
// begins no whole, shortest, valid character is a character of its own, not shown.
std::size_t characterAt(std::string_view text, std::size_t at, bool& shown) {
  const auto first = static_cast<unsigned char>(text[at]);
  shown = false;
  if (first < 0x80) {
    shown = first >= 0x20 && first != 0x7F;
    return 1;
  }
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, code = first & 0x1F, least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, code = first & 0x0F, least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, code = first & 0x07, least = 0x10000;
  } else {
    return 1;
  }
  if (at + length > text.size()) return 1;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 1;
    code = code << 6 | (next & 0x3F);
  }
  if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 1;
  shown = !(code >= 0x80 && code < 0xA0) && code != 0x2028 && code != 0x2029;
  return length;
}

// Characters the shell takes as something other than themselves.
bool shellSpecial(char c, std::size_t at) {
  if ((c == '#' || c == '~') && at == 0) return true;
  return std::string_view(" !\"$&'()*;<=>?[\\^`|").find(c) != std::string_view::npos;
}

// Those of them that mean nothing special between double quotes either.
bool fineInDoubleQuotes(char c) {
  return std::string_view(" '#~").find(c) != std::string_view::npos;
}

void appendEscaped(std::string& out, unsigned char byte) {
  constexpr std::string_view kLetters = "abtnvfr";  // \a (7) to \r (13)
  out += '\\';
  if (byte >= 7 && byte <= 13) {
    out += kLetters[byte - 7];
    return;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

std::string quoted(std::string_view name, bool always) {
  bool needsQuotes = always || name.empty();
  bool allShown = true;
  bool doubleQuotesDo = name.find('\'') != std::string_view::npos;
  for (std::size_t at = 0; at < name.size();) {
    bool shown = false;
    const std::size_t length = characterAt(name, at, shown);
    if (!shown) {
      allShown = false;
    } else if (length == 1 && shellSpecial(name[at], at)) {
      needsQuotes = true;
      doubleQuotesDo = doubleQuotesDo && fineInDoubleQuotes(name[at]);
    }
    at += length;
  }
  if (!needsQuotes && allShown) return std::string(name);
  if (allShown && doubleQuotesDo) return "\"" + std::string(name) + "\"";
  // 'a'\''b', and each byte not shown as $'\ooo' between quoted runs: 'a'$'\033''b'.
  std::string out = "'";
  bool escaping = false;
  for (std::size_t at = 0; at < name.size();) {
    bool shown = false;
    const std::size_t length = characterAt(name, at, shown);
    if (!shown) {
      if (!escaping) out += "'$'";
      escaping = true;
      for (std::size_t k = 0; k < length; ++k) {
        appendEscaped(out, static_cast<unsigned char>(name[at + k]));
      }
    } else {
      if (escaping) out += "''";
      escaping = false;
      if (name[at] == '\'') {
        out += "'\\''";
      } else {
        out.append(name.substr(at, length));
      }
    }
    at += length;
  }
  out += '\'';
  return out;
}

// ---------------------------------------------------------------------------------------------
// Signals

// What the signal handlers need, set before a signal can come: the mapped input, and the two
// messages that a failed read of it ends the program with.
const char* gMappingStart = nullptr;
std::size_t gMappingSize = 0;
int gMappingDescriptor = -1;
off_t gMappingEnd = 0;  // the file's size when it was mapped
char gMappingFailed[PATH_MAX + 128];
std::size_t gMappingFailedSize = 0;
char gMappingCut[PATH_MAX + 128];
std::size_t gMappingCutSize = 0;

// Each signal whose default action ends the program, but SIGKILL and SIGSTOP which no program
// can catch, and SIGXFSZ, which is ignored so that a write past the file-size limit fails.
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                  SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
struct sigaction gBefore[NSIG];

bool raisedByTheProcessor(int signal, const siginfo_t* info) {
  const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
  return fault && info->si_code > 0;
}

extern "C" void onEndingSignal(int signal, siginfo_t* info, void*) {
  const char* at = static_cast<const char*>(info->si_addr);
  if (signal == SIGBUS && gMappingStart != nullptr && at >= gMappingStart &&
      at < gMappingStart + gMappingSize) {
    // A mapped file whose pages cannot be read: cut short meanwhile, or an I/O error.
    struct stat status {};
    const bool cut = fstat(gMappingDescriptor, &status) == 0 && status.st_size < gMappingEnd;
    [[maybe_unused]] const ssize_t said = cut ? ::write(2, gMappingCut, gMappingCutSize)
                                              : ::write(2, gMappingFailed, gMappingFailedSize);
    RemoveUnfinishedReplacements();
    _exit(kExitInputOutput);
  }
  RemoveUnfinishedReplacements();
  // Then the signal ends the program as it would have: a fault of the processor comes again once
  // the handler returns, to the handler before this one; a signal that was sent is sent again.
  sigaction(signal, &gBefore[signal], nullptr);
  if (!raisedByTheProcessor(signal, info)) raise(signal);
}

// Every ending signal removes the new file of -o, and a read error of a mapped input is told;
// a signal the program was started with ignored stays ignored.
void catchEndingSignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  auto take = [](int signal) {
    struct sigaction action {};
    action.sa_sigaction = onEndingSignal;
    action.sa_flags = SA_SIGINFO;
    sigfillset(&action.sa_mask);
    if (sigaction(signal, nullptr, &gBefore[signal]) != 0) return;
    if (gBefore[signal].sa_handler == SIG_IGN) return;
    sigaction(signal, &action, nullptr);
  };
  for (const int signal : kEndingSignals) take(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) take(signal);
}

void ignoreFileSizeSignal() {
  signal(SIGXFSZ, SIG_IGN);
}

std::size_t messageInto(char* into, std::size_t room, const std::string& name,
                        std::string_view reason) {
  const int length =
      std::snprintf(into, room, "%.*s%s: %.*s\n", static_cast<int>(kProgram.size()),
                    kProgram.data(), name.c_str(), static_cast<int>(reason.size()), reason.data());
  return std::min(static_cast<std::size_t>(std::max(length, 0)), room - 1);
}

void registerMapping(const char* start, std::size_t size, int descriptor, off_t end,
                     const std::string& name) {
  gMappingFailedSize = messageInto(gMappingFailed, sizeof gMappingFailed, name, strerror(EIO));
  gMappingCutSize = messageInto(gMappingCut, sizeof gMappingCut, name, Tr(kChangedWhileRead));
  gMappingDescriptor = descriptor;
  gMappingEnd = end;
  gMappingSize = size;
  gMappingStart = start;
  catchEndingSignals();
}

std::size_t pageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// The reason a file of -o could not be replaced, in the user's language.
std::string replaceErrorText(const ReplaceError& error) {
  const std::string reason = std::strerror(error.error());
  switch (error.kind()) {
    case ReplaceError::Kind::file:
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
  }
  return reason;
}

}  // namespace

IoError::IoError(const std::string& name, int error)
    : InputOutputError(name + ": " + std::strerror(error)) {}

IoError::IoError(const std::string& name, std::string_view reason)
    : InputOutputError(name + ": " + std::string(reason)) {}

std::string QuotedName(std::string_view name) {
  return quoted(name, false);
}

std::string QuotedWord(std::string_view word) {
  return quoted(word, true);
}

void GuardStandardDescriptors() {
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

Source::Source(int descriptor, std::string name, bool owned)
    : descriptor_(descriptor), name_(std::move(name)), owned_(owned) {
  struct stat status {};
  if (fstat(descriptor_, &status) != 0) return;
  regular_ = S_ISREG(status.st_mode);
  sizeAtStart_ = status.st_size;
  // A pipe of a piece's size lets the writer run a piece ahead (the system's limit may refuse it).
  if (S_ISFIFO(status.st_mode)) fcntl(descriptor_, F_SETPIPE_SZ, 1 << 20);
}

Source Source::StandardInput() {
  return Source(0, Tr("standard input"), false);
}

Source Source::File(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) throw IoError(QuotedName(path), errno);
  return Source(descriptor, QuotedName(path), true);
}

Source::Source(Source&& other) noexcept
    : descriptor_(other.descriptor_),
      name_(std::move(other.name_)),
      owned_(other.owned_),
      regular_(other.regular_),
      sizeAtStart_(other.sizeAtStart_),
      mapping_(other.mapping_),
      mappedSize_(other.mappedSize_),
      lead_(other.lead_),
      released_(other.released_),
      held_(other.held_),
      heldSize_(other.heldSize_),
      heldCapacity_(other.heldCapacity_) {
  other.owned_ = false;
  other.mapping_ = nullptr;
  other.held_ = nullptr;
}

Source::~Source() {
  if (mapping_ != nullptr) {
    gMappingStart = nullptr;
    munmap(mapping_, mappedSize_);
  }
  if (held_ != nullptr) munmap(held_, heldCapacity_);
  if (owned_) close(descriptor_);
}

std::optional<std::string_view> Source::mapped(bool onlyWithRoomToSpare, bool piecewise) {
  if (mapping_ != nullptr) return std::string_view(mapping_ + lead_, mappedSize_ - lead_);
  struct stat status {};
  const off_t start = regular_ && held_ == nullptr ? lseek(descriptor_, 0, SEEK_CUR) : -1;
  // An empty regular file may still have bytes to read (the files of /proc), and some files
  // cannot be mapped (those of /sys): both are read instead.
  if (start < 0 || fstat(descriptor_, &status) != 0 || status.st_size <= start) return std::nullopt;
  const auto from = static_cast<off_t>(static_cast<std::size_t>(start) / pageSize() * pageSize());
  const auto size = static_cast<std::size_t>(status.st_size - from);
  rlimit addressSpace{};
  if (onlyWithRoomToSpare && (getrlimit(RLIMIT_AS, &addressSpace) != 0 ||
                              (addressSpace.rlim_cur != RLIM_INFINITY &&
                               addressSpace.rlim_cur / 4 < static_cast<rlim_t>(size)))) {
    return std::nullopt;
  }
  // Held whole, populated at once: the whole file is read in any case, and one call maps its
  // pages far faster than a fault for each. Gone through in pieces, mapped as the pieces are
  // reached (the kernel maps the pages around each fault and reads ahead), so that the file's
  // pages in memory stay those of the pieces not yet let go.
  const int populate = piecewise ? 0 : MAP_POPULATE;
  void* placed = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | populate, descriptor_, from);
  if (placed == MAP_FAILED) return std::nullopt;
  mapping_ = static_cast<char*>(placed);
  mappedSize_ = size;
  lead_ = static_cast<std::size_t>(start - from);
  madvise(mapping_, size, MADV_SEQUENTIAL);
  registerMapping(mapping_, size, descriptor_, status.st_size, name_);
  // Held is read: the offset stands after it, as after reading it.
  lseek(descriptor_, status.st_size, SEEK_SET);
  return std::string_view(mapping_ + lead_, mappedSize_ - lead_);
}

std::optional<std::string_view> Source::mappedWithRoomToSpare() {
  return mapped(true, true);
}

std::string_view Source::holdAll() {
  if (const auto whole = mapped(false, false)) return *whole;
  if (held_ != nullptr) return {held_, heldSize_};
  // Read into an anonymous mapping that grows in place where it can (no copy of what was read)
  // and is backed by huge pages where the system offers them.
  constexpr std::size_t kFirstCapacity = std::size_t{8} << 20;
  for (;;) {
    if (heldSize_ == heldCapacity_) {
      const std::size_t capacity = heldCapacity_ == 0 ? kFirstCapacity : 2 * heldCapacity_;
      void* grown = held_ == nullptr ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                     : mremap(held_, heldCapacity_, capacity, MREMAP_MAYMOVE);
      if (grown == MAP_FAILED) throw std::bad_alloc();
      held_ = static_cast<char*>(grown);
      heldCapacity_ = capacity;
      madvise(held_, heldCapacity_, MADV_HUGEPAGE);
    }
    const std::size_t got = read(held_ + heldSize_, heldCapacity_ - heldSize_);
    if (got == 0) break;
    heldSize_ += got;
  }
  if (held_ == nullptr) return {};
  return {held_, heldSize_};
}

std::size_t Source::read(char* into, std::size_t room) {
  for (;;) {
    const ssize_t got = ::read(descriptor_, into, room);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got == 0) break;
    if (errno != EINTR) throw IoError(name_, errno);
  }
  // The end of a regular file before the size it had at the start is a file cut short meanwhile
  // (a file of the system that tells a size it does not hold keeps telling it).
  struct stat status {};
  if (regular_ && room > 0 && fstat(descriptor_, &status) == 0 && status.st_size < sizeAtStart_ &&
      lseek(descriptor_, 0, SEEK_CUR) < sizeAtStart_) {
    throw IoError(name_, Tr(kChangedWhileRead));
  }
  return 0;
}

// Letting go of mapped pages costs about as much as reading them (each page's entry is undone),
// so a long span is let go of in slices side by side on the pool.
void Source::release(std::size_t offset) {
  if (mapping_ == nullptr) return;
  const std::size_t page = pageSize();
  const std::size_t end = std::min(lead_ + offset, mappedSize_) / page * page;
  if (end <= released_) return;
  constexpr std::size_t kSlice = std::size_t{2} << 20;
  const std::size_t slices = std::min(ParallelWidth(), (end - released_) / kSlice);
  if (slices <= 1) {
    madvise(mapping_ + released_, end - released_, MADV_DONTNEED);
  } else {
    const std::size_t pages = (end - released_) / page;
    RunParallel(slices, [&](std::size_t k) {
      const std::size_t from = released_ + pages * k / slices * page;
      const std::size_t to = released_ + pages * (k + 1) / slices * page;
      madvise(mapping_ + from, to - from, MADV_DONTNEED);
    });
  }
  released_ = end;
}

// ---------------------------------------------------------------------------------------------
// Sink

Sink::Sink(int descriptor, std::string name) : descriptor_(descriptor), name_(std::move(name)) {
  ignoreFileSizeSignal();
}

Sink Sink::StandardOutput() {
  Sink sink(1, Tr("standard output"));
  sink.terminal_ = isatty(1) == 1;
  return sink;
}

Sink Sink::Replacing(const std::string& path) {
  if (path == "-") return StandardOutput();
  catchEndingSignals();
  try {
    auto replacement = std::make_unique<FileReplacement>(path);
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
  other.descriptor_ = -1;
}

Sink::~Sink() = default;

void Sink::write(std::string_view bytes) {
  if (const int error = WriteAll(descriptor_, bytes); error != 0) throw IoError(name_, error);
  if (!bytes.empty()) {
    wrote_ = true;
    last_ = bytes.back();
  }
}

void Sink::commit() {
  if (terminal_ && wrote_ && last_ != '\n') write("\n");
  if (replacement_ != nullptr) {
    try {
      replacement_->commit();
    } catch (const ReplaceError& error) {
      throw IoError(name_, replaceErrorText(error));
    }
    return;
  }
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (close(descriptor) != 0 && errno != EINTR) throw IoError(name_, errno);
}

}  // namespace zelvora::cli
