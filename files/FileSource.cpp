#include "files/FileSource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "codecs/Parallel.h"

namespace zelvora {
namespace {

std::size_t pageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

SourceReadError::SourceReadError(int error) : SourceReadError(error, std::strerror(error)) {}

SourceReadError::SourceReadError(int error, const char* reason)
    : std::runtime_error(reason), error_(error) {}

SourceReadError SourceReadError::Changed() {
  return SourceReadError(0, "changed while being read");
}

FileSource::FileSource(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {
  struct stat status {};
  if (fstat(descriptor_, &status) != 0) return;
  regular_ = S_ISREG(status.st_mode);
  sizeAtStart_ = status.st_size;
  if (regular_) {
    const off_t at = lseek(descriptor_, 0, SEEK_CUR);
    if (at >= 0 && at < sizeAtStart_) bytesAtStart_ = static_cast<std::size_t>(sizeAtStart_ - at);
  }
  // A pipe of a piece's size lets the writer run a piece ahead (the system's limit may refuse it).
  if (S_ISFIFO(status.st_mode)) fcntl(descriptor_, F_SETPIPE_SZ, 1 << 20);
}

FileSource::FileSource(FileSource&& other) noexcept
    : descriptor_(other.descriptor_),
      owned_(other.owned_),
      regular_(other.regular_),
      sizeAtStart_(other.sizeAtStart_),
      bytesAtStart_(other.bytesAtStart_),
      mapping_(other.mapping_),
      mappedSize_(other.mappedSize_),
      mappedEnd_(other.mappedEnd_),
      lead_(other.lead_),
      released_(other.released_),
      held_(other.held_),
      heldSize_(other.heldSize_),
      heldCapacity_(other.heldCapacity_) {
  other.owned_ = false;
  other.mapping_ = nullptr;
  other.held_ = nullptr;
}

FileSource::~FileSource() {
  if (mapping_ != nullptr) munmap(mapping_, mappedSize_);
  if (held_ != nullptr) munmap(held_, heldCapacity_);
  if (owned_) close(descriptor_);
}

std::optional<FileSource::Mapping> FileSource::mapping() const {
  if (mapping_ == nullptr) return std::nullopt;
  return Mapping{mapping_, mappedSize_, descriptor_, mappedEnd_};
}

std::optional<std::string_view> FileSource::mapped(bool onlyWithRoomToSpare, bool piecewise) {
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
  mappedEnd_ = status.st_size;
  lead_ = static_cast<std::size_t>(start - from);
  madvise(mapping_, size, MADV_SEQUENTIAL);
  // Held is read: the offset stands after it, as after reading it.
  lseek(descriptor_, status.st_size, SEEK_SET);
  return std::string_view(mapping_ + lead_, mappedSize_ - lead_);
}

std::optional<std::string_view> FileSource::mappedWithRoomToSpare() {
  return mapped(true, true);
}

std::string_view FileSource::holdAll(bool mayMap) {
  if (mayMap) {
    if (const auto whole = mapped(false, false)) return *whole;
  }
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

std::size_t FileSource::read(char* into, std::size_t room) {
  for (;;) {
    const ssize_t got = ::read(descriptor_, into, room);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got == 0) break;
    if (errno != EINTR) throw SourceReadError(errno);
  }
  // The end of a regular file before the size it had at the start is a file cut short meanwhile
  // (a file of the system that tells a size it does not hold keeps telling it).
  struct stat status {};
  if (regular_ && room > 0 && fstat(descriptor_, &status) == 0 && status.st_size < sizeAtStart_ &&
      lseek(descriptor_, 0, SEEK_CUR) < sizeAtStart_) {
    throw SourceReadError::Changed();
  }
  return 0;
}

// Letting go of mapped pages costs about as much as reading them (each page's entry is undone),
// so a long span is let go of in slices side by side on the pool.
void FileSource::release(std::size_t offset) {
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

}  // namespace zelvora
