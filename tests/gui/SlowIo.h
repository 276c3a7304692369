#pragma once

// Makes this test program's large reads and writes slow on demand, so that opening and saving a
// file lasts long enough to show the progress dialog and to be cancelled, whatever the speed of
// the machine. read() and write() of this program are wrapped (SlowIo.cpp); a call that moves at
// least kSlowFrom bytes waits SlowIo::delay first. The window's files move 4 MiB at a time; the
// toolkit's own calls move far less.

#include <atomic>
#include <chrono>
#include <cstddef>

namespace zelvora::test {

inline constexpr std::size_t kSlowFrom = std::size_t{1} << 20;

struct SlowIo {
  static std::atomic<int>& delayMilliseconds() {
    static std::atomic<int> delay{0};
    return delay;
  }
  // While one lives, each large read or write waits this long first.
  explicit SlowIo(std::chrono::milliseconds delay) {
    delayMilliseconds() = static_cast<int>(delay.count());
  }
  ~SlowIo() { delayMilliseconds() = 0; }
  SlowIo(const SlowIo&) = delete;
  SlowIo& operator=(const SlowIo&) = delete;
};

}  // namespace zelvora::test
