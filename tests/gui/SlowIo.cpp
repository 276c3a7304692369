// The wrapped read() and write() of SlowIo.h. This file includes no declaration of them (the
// fortified headers define read() inline), only what the wrappers need.

#include <dlfcn.h>
#include <sys/types.h>

#include <chrono>
#include <thread>

#include "tests/gui/SlowIo.h"

namespace {

void waitWhenLarge(std::size_t count) {
  const int delay = zelvora::test::SlowIo::delayMilliseconds();
  if (delay > 0 && count >= zelvora::test::kSlowFrom) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
  using Read = ssize_t (*)(int, void*, std::size_t);
  static const Read real = next<Read>("read");
  waitWhenLarge(count);
  return real(fd, buffer, count);
}

extern "C" ssize_t write(int fd, const void* buffer, std::size_t count) {
  using Write = ssize_t (*)(int, const void*, std::size_t);
  static const Write real = next<Write>("write");
  waitWhenLarge(count);
  return real(fd, buffer, count);
}
