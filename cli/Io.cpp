#include "cli/Io.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace zelvora::cli {
namespace {

constexpr int kExitInputOutput = 74;
constexpr std::string_view kProgram = "zelvora-cli: ";

// What the signal handlers need, set before a signal can come: the temporary file to remove, and
// the mapped input with the message that a failed read of it ends the program with.
char gTemporary[PATH_MAX];
volatile sig_atomic_t gHaveTemporary = 0;
const char* gMappingStart = nullptr;
std::size_t gMappingSize = 0;
char gMappingMessage[PATH_MAX + 128];
std::size_t gMappingMessageSize = 0;

void removeTemporary() {
  if (gHaveTemporary != 0) unlink(gTemporary);
}

// Interrupted, hung up or terminated: the temporary file goes, then the signal ends the program
// as it would have.
extern "C" void onEndingSignal(int signal) {
  removeTemporary();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// A mapped file whose pages cannot be read (an I/O error, or the file cut short meanwhile) is a
// read error; any other bus error is left to end the program as usual.
extern "C" void onBusError(int, siginfo_t* info, void*) {
  const char* at = static_cast<const char*>(info->si_addr);
  if (gMappingStart != nullptr && at >= gMappingStart && at < gMappingStart + gMappingSize) {
    [[maybe_unused]] const ssize_t said = ::write(2, gMappingMessage, gMappingMessageSize);
    removeTemporary();
    _exit(kExitInputOutput);
  }
  ::signal(SIGBUS, SIG_DFL);
}

void catchEndingSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

void registerTemporary(const std::string& path) {
  if (path.size() >= sizeof gTemporary) return;
  std::memcpy(gTemporary, path.c_str(), path.size() + 1);
  gHaveTemporary = 1;
  catchEndingSignals();
}

void forgetTemporary() {
  gHaveTemporary = 0;
}

void registerMapping(const char* start, std::size_t size, const std::string& name) {
  const int length = std::snprintf(gMappingMessage, sizeof gMappingMessage, "%.*s%s: %s\n",
                                   static_cast<int>(kProgram.size()), kProgram.data(), name.c_str(),
                                   std::strerror(EIO));
  gMappingMessageSize =
      std::min(static_cast<std::size_t>(std::max(length, 0)), sizeof gMappingMessage - 1);
  gMappingSize = size;
  gMappingStart = start;
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

std::size_t pageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

IoError::IoError(const std::string& file, int error)
    : std::runtime_error(file + ": " + std::strerror(error)) {}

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
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t wrote = ::write(2, line.data() + done, line.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

// ---------------------------------------------------------------------------------------------
// Source

Source::Source(int descriptor, std::string name, bool owned)
    : descriptor_(descriptor), name_(std::move(name)), owned_(owned) {
  struct stat status {};
  // A pipe of a piece's size lets the writer run a piece ahead (the system's limit may refuse it).
  if (fstat(descriptor_, &status) == 0 && S_ISFIFO(status.st_mode)) {
    fcntl(descriptor_, F_SETPIPE_SZ, 1 << 20);
  }
}

Source Source::StandardInput() {
  return Source(0, "standard input", false);
}

Source Source::File(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) throw IoError(path, errno);
  return Source(descriptor, path, true);
}

Source::Source(Source&& other) noexcept
    : descriptor_(other.descriptor_),
      name_(std::move(other.name_)),
      owned_(other.owned_),
      triedMapping_(other.triedMapping_),
      mapping_(other.mapping_),
      mappedSize_(other.mappedSize_),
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

std::optional<std::string_view> Source::mapped() {
  if (!triedMapping_) {
    triedMapping_ = true;
    struct stat status {};
    // An empty regular file may still have bytes to read (the files of /proc), and some files
    // cannot be mapped (those of /sys): both are read instead.
    if (fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
      const auto size = static_cast<std::size_t>(status.st_size);
      void* start = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor_, 0);
      if (start != MAP_FAILED) {
        mapping_ = static_cast<char*>(start);
        mappedSize_ = size;
        madvise(mapping_, size, MADV_SEQUENTIAL);
        registerMapping(mapping_, size, name_);
      }
    }
  }
  if (mapping_ == nullptr) return std::nullopt;
  return std::string_view(mapping_, mappedSize_);
}

std::string_view Source::holdAll() {
  if (const auto whole = mapped()) return *whole;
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
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw IoError(name_, errno);
  }
}

void Source::release(std::size_t offset) {
  if (mapping_ == nullptr) return;
  const std::size_t end = std::min(offset, mappedSize_) / pageSize() * pageSize();
  if (end <= released_) return;
  madvise(mapping_ + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

// ---------------------------------------------------------------------------------------------
// Sink

Sink::Sink(int descriptor, std::string name, std::string target, std::string temporary)
    : descriptor_(descriptor),
      name_(std::move(name)),
      target_(std::move(target)),
      temporary_(std::move(temporary)) {}

Sink Sink::StandardOutput() {
  Sink sink(1, "standard output", "", "");
  sink.terminal_ = isatty(1) == 1;
  return sink;
}

Sink Sink::Replacing(const std::string& path) {
  if (path == "-") return StandardOutput();
  // A symbolic link stays a link: the file it names is replaced.
  std::string target = path;
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      free(resolved);
    }
  }
  mode_t mode = 0;
  if (stat(target.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) throw IoError(path, EISDIR);
    if (!S_ISREG(status.st_mode)) {
      const int descriptor = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (descriptor < 0) throw IoError(path, errno);
      return Sink(descriptor, path, "", "");
    }
    if (access(target.c_str(), W_OK) != 0) throw IoError(path, errno);
    mode = status.st_mode & 07777;
  } else if (errno == ENOENT) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  } else {
    throw IoError(path, errno);
  }

  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? ""
                                                        : target.substr(0, slash);
  std::string temporary = folder + "/.zelvora-cli-XXXXXX";
  const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) throw IoError(path, errno);
  Sink sink(descriptor, path, target, temporary);
  registerTemporary(temporary);
  if (fchmod(descriptor, mode) != 0) throw IoError(path, errno);
  return sink;
}

Sink::Sink(Sink&& other) noexcept
    : descriptor_(other.descriptor_),
      name_(std::move(other.name_)),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      terminal_(other.terminal_),
      wrote_(other.wrote_),
      last_(other.last_) {
  other.descriptor_ = -1;
  other.temporary_.clear();
}

Sink::~Sink() {
  if (descriptor_ > 2) close(descriptor_);
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    forgetTemporary();
  }
}

void Sink::write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      throw IoError(name_, errno);
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (!bytes.empty()) {
    wrote_ = true;
    last_ = bytes.back();
  }
}

void Sink::commit() {
  if (terminal_ && wrote_ && last_ != '\n') write("\n");
  // A file about to replace another reaches the disk before the rename, so that a crash cannot
  // leave an empty file where the old one was; fsync also reports a write the system deferred.
  if (!temporary_.empty() && fsync(descriptor_) != 0) throw IoError(name_, errno);
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (close(descriptor) != 0 && errno != EINTR) throw IoError(name_, errno);
  if (!temporary_.empty()) {
    if (rename(temporary_.c_str(), target_.c_str()) != 0) throw IoError(name_, errno);
    temporary_.clear();
    forgetTemporary();
  }
}

}  // namespace zelvora::cli
