// zelvora-cli's memory for large blocks: a block of 4 MiB or more (a source read whole, a whole
// result, a result held until it is whole) is backed by huge pages where the system gives them on
// request (transparent huge pages in "madvise" mode), so that a result of 256 MiB is faulted in
// in 128 steps of 2 MiB instead of 65,536 of 4 KiB.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "codecs/ReplacedNew.h"

namespace {

constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

void* allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (size >= kLargeBlock) {
    // The whole pages of the block; the advice is only advice, and its failure changes nothing.
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) / page * page;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
  return block;
}

}  // namespace

ZELVORA_REPLACE_NEW_AND_DELETE(allocate)
