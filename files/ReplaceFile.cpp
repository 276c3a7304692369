#include "files/ReplaceFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/PathWalk.h"

namespace zelvora {
namespace {

using Kind = ReplaceError::Kind;

// The extended attributes that describe the old bytes or rights on them, which a write in place
// drops as well: the file capabilities and the integrity hashes.
constexpr std::string_view kDroppedAttributes[] = {"security.capability", "security.ima",
                                                   "security.evm"};
constexpr std::string_view kAccessList = "system.posix_acl_access";

// The temporary names of the new files that have one, for RemoveUnfinishedReplacements: a slot
// is free (-1), being filled (-2), or holds its folder's descriptor and the name in it.
struct UnfinishedName {
  std::atomic<int> folder{-1};
  char name[32] = {};
};
UnfinishedName gUnfinished[8];
static_assert(std::atomic<int>::is_always_lock_free);

int registerName(int folder, const std::string& name) {
  if (name.size() >= sizeof gUnfinished[0].name) return -1;
  for (int k = 0; k < static_cast<int>(std::size(gUnfinished)); ++k) {
    int free = -1;
    if (gUnfinished[k].folder.compare_exchange_strong(free, -2)) {
      std::memcpy(gUnfinished[k].name, name.c_str(), name.size() + 1);
      gUnfinished[k].folder.store(folder);
      return k;
    }
  }
  return -1;  // more replacements at once than slots: a signal may leave this name behind
}

// A fresh name of the form .zelvora-0123456789ab.
std::string temporaryName() {
  unsigned long long bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    static unsigned long long counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<unsigned long long>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^
           static_cast<unsigned long long>(getpid()) << 20 ^ ++counter;
  }
  char name[32];
  std::snprintf(name, sizeof name, ".zelvora-%012llx", bits & 0xFFFFFFFFFFFFull);
  return name;
}

// The folder part of a path as the user wrote it.
std::string folderOfName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A file that is no regular one (nor a folder, which the open refuses) is written in place, or
// refused; a socket takes no file's bytes at all, and a link there now came after the walk.
void refuseUnlessWrittenInPlace(mode_t mode, SpecialFiles specials) {
  if (S_ISLNK(mode)) throw ReplaceError(Kind::changed, ELOOP);
  if (S_ISDIR(mode)) return;
  if (specials == SpecialFiles::refused) throw ReplaceError(Kind::notRegular, 0);
  if (S_ISSOCK(mode)) throw ReplaceError(Kind::socket, ENXIO);
}

// Why a file of this type could not be opened for writing without waiting.
ReplaceError unopened(int error, mode_t mode) {
  if (error == ENXIO && S_ISFIFO(mode)) return ReplaceError(Kind::pipeWithoutReader, ENXIO);
  if (error == ENXIO && S_ISSOCK(mode)) return ReplaceError(Kind::socket, ENXIO);
  return ReplaceError(Kind::file, error);
}

// An unnamed file can be given a name only through /proc (without privileges).
bool unnamedFilesCanBeLinked() {
  return access("/proc/self/fd", X_OK) == 0;
}

std::string procPathOf(int descriptor) {
  return "/proc/self/fd/" + std::to_string(descriptor);
}

// An attribute's value, or nullopt with errno set.
bool attributeOf(int descriptor, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = fgetxattr(descriptor, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = fgetxattr(descriptor, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // grown meanwhile: ask again
  }
}

}  // namespace

ReplaceError::ReplaceError(Kind kind, int error, std::string folder)
    : std::runtime_error(std::strerror(error)),
      kind_(kind),
      error_(error),
      folder_(std::move(folder)) {}

std::string ReplaceErrorText(const ReplaceError& error, std::string (*quoted)(std::string_view)) {
  const std::string reason = std::strerror(error.error());
  switch (error.kind()) {
    case Kind::file:
      break;
    case Kind::folder:
      return "its folder " + quoted(error.folder()) + ": " + reason;
    case Kind::accessList:
      return "its access list cannot be given to the new file: " + reason;
    case Kind::linkOfAnotherUser:
      return reason +
             " (a link of another user in a sticky folder that anyone may write to is "
             "not followed)";
    case Kind::changed:
      return "changed while being opened";
    case Kind::notRegular:
      return "it is not a regular file";
    case Kind::pipeWithoutReader:
      return "no process reads from this named pipe";
    case Kind::socket:
      return "it is a socket, not a file";
  }
  return reason;
}

int WriteAll(int descriptor, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (wrote == 0) return EIO;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

void RemoveUnfinishedReplacements() noexcept {
  for (UnfinishedName& slot : gUnfinished) {
    const int folder = slot.folder.load();
    if (folder >= 0) unlinkat(folder, slot.name, 0);
  }
}

// ---------------------------------------------------------------------------------------------

FileReplacement::FileReplacement(const std::string& path, SpecialFiles specials) {
  try {
    PathEnd end = WalkToFile(path);
    base_ = end.base;
    struct stat given {};
    const bool throughLink = lstat(path.c_str(), &given) == 0 && S_ISLNK(given.st_mode);
    folderName_ = throughLink ? end.folderName : folderOfName(path);
    folder_ = end.folder.release();
    switch (end.kind) {
      case PathEnd::Kind::ownDescriptor:
        openOwnDescriptor(end.descriptor, specials);
        return;
      case PathEnd::Kind::procLink:
        openThroughProcLink(specials);
        return;
      case PathEnd::Kind::existing:
        if (openExisting(specials)) return;
        // A new file for an old one is the caller's alone until it has taken the old one's
        // rights.
        makeNewFile(0600);
        return;
      case PathEnd::Kind::newFile:
        // The usual rights: the umask, the folder's default access list.
        makeNewFile(0666);
        return;
    }
  } catch (...) {
    release();
    throw;
  }
}

bool FileReplacement::openExisting(SpecialFiles specials) {
  struct stat found {};
  if (fstatat(folder_, base_.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0)
    throw ReplaceError(Kind::file, errno);
  if (!S_ISREG(found.st_mode)) refuseUnlessWrittenInPlace(found.st_mode, specials);
  // Opened for writing, not truncated: the kernel says whether the caller may write it. Without
  // waiting: a named pipe that no process reads, or a device that is not ready, is not waited
  // for.
  const int flags = O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  target_ = openat(folder_, base_.c_str(), O_WRONLY | flags);
  if (target_ < 0 && errno == ETXTBSY) {
    // A program that runs: replaced by a rename, as installing a program replaces it; its
    // attributes are read through a descriptor for reading.
    target_ = openat(folder_, base_.c_str(), O_RDONLY | flags);
    if (target_ < 0) throw ReplaceError(Kind::file, ETXTBSY);
  }
  // ELOOP: what was a file a moment ago is now a link.
  if (target_ < 0 && errno == ELOOP) throw ReplaceError(Kind::changed, ELOOP);
  if (target_ < 0) throw unopened(errno, found.st_mode);
  if (fstat(target_, &old_) != 0) throw ReplaceError(Kind::file, errno);
  if (S_ISREG(old_.st_mode)) return false;
  refuseUnlessWrittenInPlace(old_.st_mode, specials);
  writeInPlace();
  return true;
}

void FileReplacement::openThroughProcLink(SpecialFiles specials) {
  if (specials == SpecialFiles::refused) throw ReplaceError(Kind::notRegular, 0);
  target_ = openat(folder_, base_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (target_ < 0) {
    const int error = errno;
    struct stat found {};
    throw unopened(error, fstatat(folder_, base_.c_str(), &found, 0) == 0 ? found.st_mode : 0);
  }
  if (fstat(target_, &old_) != 0) throw ReplaceError(Kind::file, errno);
  if (S_ISREG(old_.st_mode)) throw ReplaceError(Kind::changed, 0);
  writeInPlace();
}

void FileReplacement::openOwnDescriptor(int descriptor, SpecialFiles specials) {
  if (specials == SpecialFiles::refused) throw ReplaceError(Kind::notRegular, 0);
  // As the shell's ">&3": the descriptor itself, at its offset (appending where it appends).
  const int access = fcntl(descriptor, F_GETFL);
  if (access < 0 || (access & O_ACCMODE) == O_RDONLY) throw ReplaceError(Kind::file, EBADF);
  target_ = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (target_ < 0) throw ReplaceError(Kind::file, errno);
  if (fstat(target_, &old_) != 0) throw ReplaceError(Kind::file, errno);
  inPlace_ = true;
  written_ = target_;
}

void FileReplacement::writeInPlace() {
  // Written as a redirection writes it: each write waits until the pipe or device takes it.
  const int flags = fcntl(target_, F_GETFL);
  if (flags < 0 || fcntl(target_, F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw ReplaceError(Kind::file, errno);
  inPlace_ = true;
  written_ = target_;
}

FileReplacement::~FileReplacement() {
  release();
}

void FileReplacement::release() noexcept {
  if (written_ >= 0 && written_ != target_) close(written_);
  if (target_ >= 0) close(target_);
  written_ = target_ = -1;
  if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
  forgetTemporaryName();
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
}

void FileReplacement::makeNewFile(mode_t mode) {
  if (unnamedFilesCanBeLinked()) {
    written_ = openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (written_ >= 0) {
      unnamed_ = true;
      return;
    }
    // EISDIR and EOPNOTSUPP: a kernel or a file system without unnamed files.
    if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) {
      throw ReplaceError(Kind::folder, errno, folderName_);
    }
  }
  for (;;) {
    temporary_ = temporaryName();
    registered_ = registerName(folder_, temporary_);
    written_ = openat(folder_, temporary_.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (written_ >= 0) return;
    const int error = errno;
    forgetTemporaryName();
    if (error != EEXIST) throw ReplaceError(Kind::folder, error, folderName_);
  }
}

void FileReplacement::forgetTemporaryName() {
  if (registered_ >= 0) gUnfinished[registered_].folder.store(-1);
  registered_ = -1;
  temporary_.clear();
}

void FileReplacement::commit() {
  if (inPlace_) {
    const int descriptor = written_;
    written_ = target_ = -1;
    if (close(descriptor) != 0 && errno != EINTR) throw ReplaceError(Kind::file, errno);
    return;
  }
  if (target_ >= 0) keepWhatTheOldFileHad();
  // The new file reaches the disk before it takes the old one's place, so that a crash cannot
  // leave an empty file where the old one was; fsync also reports a write the system deferred.
  if (fsync(written_) != 0) throw ReplaceError(Kind::file, errno);
  putInPlace();
}

void FileReplacement::keepWhatTheOldFileHad() {
  // Root gives any owner and group; anyone may keep a group of their own.
  if (fchown(written_, old_.st_uid, old_.st_gid) != 0 &&
      fchown(written_, static_cast<uid_t>(-1), old_.st_gid) != 0) {
    // The new file stays the caller's, in the caller's group.
  }
  struct stat now {};
  if (fstat(written_, &now) != 0) throw ReplaceError(Kind::file, errno);
  mode_t mode = old_.st_mode & 07777;
  if (now.st_uid != old_.st_uid) mode &= ~S_ISUID;
  if (now.st_gid != old_.st_gid) mode &= ~S_ISGID;

  bool hadAccessList = false;
  const ssize_t listed = flistxattr(target_, nullptr, 0);
  std::string names(listed > 0 ? static_cast<std::size_t>(listed) : 0, '\0');
  const ssize_t got = names.empty() ? 0 : flistxattr(target_, names.data(), names.size());
  if (got < 0 && errno != ENOTSUP) throw ReplaceError(Kind::file, errno);
  names.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  std::string value, current;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (std::find(std::begin(kDroppedAttributes), std::end(kDroppedAttributes), name) !=
        std::end(kDroppedAttributes)) {
      continue;
    }
    const bool accessList = name == kAccessList;
    if (!attributeOf(target_, name, value)) {
      // ENODATA: removed since it was listed. EACCES: a user's attribute of a file the caller
      // may write but not read.
      if (errno == ENODATA) continue;
      if (accessList) throw ReplaceError(Kind::accessList, errno);
      lost_.push_back({name, errno});
      continue;
    }
    hadAccessList = hadAccessList || accessList;
    // The new file may have it already (a security label given by the folder).
    if (attributeOf(written_, name, current) && current == value) continue;
    if (fsetxattr(written_, name.c_str(), value.data(), value.size(), 0) == 0) continue;
    // Without its access list the file's group bits would grant the list's mask to the group.
    if (accessList) throw ReplaceError(Kind::accessList, errno);
    lost_.push_back({name, errno});
  }
  // A list the new file inherited from its folder's default is not the old file's.
  if (!hadAccessList) fremovexattr(written_, std::string(kAccessList).c_str());
  if (fchmod(written_, mode) != 0) throw ReplaceError(Kind::file, errno);
}

void FileReplacement::nameNewFile() {
  const std::string unnamed = procPathOf(written_);
  for (;;) {
    temporary_ = temporaryName();
    registered_ = registerName(folder_, temporary_);
    if (linkat(AT_FDCWD, unnamed.c_str(), folder_, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      unnamed_ = false;
      return;
    }
    const int error = errno;
    forgetTemporaryName();
    if (error != EEXIST) throw ReplaceError(Kind::folder, error, folderName_);
  }
}

void FileReplacement::putInPlace() {
  bool linkedAsTarget = false;
  if (unnamed_ && target_ < 0) {
    // A file yet to be made is linked in under its own name at once, where nothing took it.
    const std::string unnamed = procPathOf(written_);
    linkedAsTarget =
        linkat(AT_FDCWD, unnamed.c_str(), folder_, base_.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!linkedAsTarget && errno != EEXIST) throw ReplaceError(Kind::folder, errno, folderName_);
  }
  if (unnamed_ && !linkedAsTarget) nameNewFile();
  unnamed_ = false;
  const int descriptor = written_;
  written_ = -1;
  if (close(descriptor) != 0 && errno != EINTR) {
    const int error = errno;
    if (linkedAsTarget) unlinkat(folder_, base_.c_str(), 0);
    throw ReplaceError(Kind::file, error);
  }
  if (linkedAsTarget) return;
  if (renameat(folder_, temporary_.c_str(), folder_, base_.c_str()) != 0) {
    throw ReplaceError(Kind::folder, errno, folderName_);
  }
  forgetTemporaryName();
}

}  // namespace zelvora
