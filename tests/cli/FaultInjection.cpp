// Preloaded into zelvora-cli by the command-line tests to make its input and output fail the way
// disks and pipes fail, at a chosen point:
//   ZELVORA_FAIL_READ_AFTER=N    reads of standard input fail with EIO once N bytes came through
//   ZELVORA_FAIL_WRITE_AFTER=N   writes to any descriptor but standard error fail with ENOSPC
//                                once N bytes went out
//   ZELVORA_FAIL_FSYNC=1         fsync fails with EIO, as it does when the disk lost a write
//   ZELVORA_CUT_MAPPED_FILES=1   a file is cut to no bytes as soon as it is mapped, so that
//                                reading the mapping fails
//   ZELVORA_CUT_READ_FILE_AFTER=N  a regular file on standard input is cut to N bytes once N
//                                bytes of it were read
//   ZELVORA_NO_UNNAMED_FILES=1   open with O_TMPFILE fails with EOPNOTSUPP, as on a file system
//                                without unnamed files
//   ZELVORA_NO_FILE_MAPPINGS=1   mapping a regular file fails with ENOMEM, as it does when the
//                                address space has no room left, so that the file is read

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

long long limitOf(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? -1 : std::atoll(value);
}

long long readSoFar = 0;
long long writtenSoFar = 0;
long long fileReadSoFar = 0;

// Cuts the file open on the descriptor to `size` bytes, through a descriptor of its own.
void cut(int descriptor, off_t size) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
  const int writable = open(path, O_WRONLY);
  if (writable >= 0) {
    if (ftruncate(writable, size) != 0) std::perror("ftruncate");
    close(writable);
  }
}

bool isRegularFile(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

extern "C" {

ssize_t read(int descriptor, void* into, size_t room) {
  static auto real = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "read"));
  static const long long limit = limitOf("ZELVORA_FAIL_READ_AFTER");
  if (descriptor == 0 && limit >= 0) {
    if (readSoFar >= limit) {
      errno = EIO;
      return -1;
    }
    if (static_cast<long long>(room) > limit - readSoFar) room = limit - readSoFar;
  }
  const ssize_t got = real(descriptor, into, room);
  if (descriptor == 0 && got > 0) readSoFar += got;
  static const long long cutAfter = limitOf("ZELVORA_CUT_READ_FILE_AFTER");
  if (descriptor == 0 && got > 0 && cutAfter >= 0 && isRegularFile(descriptor)) {
    fileReadSoFar += got;
    if (fileReadSoFar >= cutAfter) cut(descriptor, cutAfter);
  }
  return got;
}

int openat(int folder, const char* path, int flags, ...) {
  static auto real =
      reinterpret_cast<int (*)(int, const char*, int, ...)>(dlsym(RTLD_NEXT, "openat"));
  va_list rest;
  va_start(rest, flags);
  const mode_t mode =
      (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("ZELVORA_NO_UNNAMED_FILES") != nullptr) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return real(folder, path, flags, mode);
}

ssize_t write(int descriptor, const void* from, size_t count) {
  static auto real =
      reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
  static const long long limit = limitOf("ZELVORA_FAIL_WRITE_AFTER");
  if (descriptor != 2 && limit >= 0) {
    if (writtenSoFar >= limit) {
      errno = ENOSPC;
      return -1;
    }
    if (static_cast<long long>(count) > limit - writtenSoFar) count = limit - writtenSoFar;
  }
  const ssize_t wrote = real(descriptor, from, count);
  if (descriptor != 2 && wrote > 0) writtenSoFar += wrote;
  return wrote;
}

int fsync(int descriptor) {
  static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  if (std::getenv("ZELVORA_FAIL_FSYNC") != nullptr) {
    errno = EIO;
    return -1;
  }
  return real(descriptor);
}

void* mmap(void* address, size_t length, int protection, int flags, int descriptor, off_t offset) {
  static auto real =
      reinterpret_cast<void* (*)(void*, size_t, int, int, int, off_t)>(dlsym(RTLD_NEXT, "mmap"));
  if (descriptor >= 0 && std::getenv("ZELVORA_NO_FILE_MAPPINGS") && isRegularFile(descriptor)) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  void* mapped = real(address, length, protection, flags, descriptor, offset);
  if (mapped != MAP_FAILED && descriptor >= 0 && std::getenv("ZELVORA_CUT_MAPPED_FILES") &&
      isRegularFile(descriptor)) {
    cut(descriptor, 0);
  }
  return mapped;
}

}  // extern "C"
