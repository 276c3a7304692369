#include "app/PrefaultLargeBlocks.h"

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "app/textview/Slices.h"
#include "codecs/ReplacedNew.h"

namespace zelvora {
namespace {

// Blocks from this size on are faulted in side by side: below it, starting the threads costs more
// than it saves.
constexpr std::size_t kLargeBlock = std::size_t{16} << 20;

thread_local int prefaulting = 0;

// Blocks from this size on are mapped on their own, so that freeing one gives its memory back at
// once. Left to itself, the allocator raises that bound to the size of each large block freed (up
// to 32 MiB) and keeps freed blocks below it in its heaps: the slices of a large conversion,
// freed, would stay resident beside the next command's memory.
constexpr std::size_t kMappedBlock = std::size_t{4} << 20;

[[maybe_unused]] const bool mappedOnTheirOwn = [] {
#if defined(__GLIBC__)
  return mallopt(M_MMAP_THRESHOLD, int(kMappedBlock)) == 1;
#else
  return false;
#endif
}();

// Writes one byte of each page of the block, a slice of the block per thread. The block is fresh
// from the allocator, so what it holds is not yet anything.
void faultIn(void* block, std::size_t size) {
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  auto* bytes = static_cast<volatile char*>(block);
  const int slices = SlicesFor(static_cast<qsizetype>(size));
  const std::size_t pages = (size + page - 1) / page;
  RunSlices(slices, [&](int s) {
    const std::size_t first = pages * std::size_t(s) / std::size_t(slices);
    const std::size_t last = pages * std::size_t(s + 1) / std::size_t(slices);
    for (std::size_t p = first; p < last; ++p) bytes[std::min(p * page, size - 1)] = 0;
  });
}

void* allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (size >= kLargeBlock && prefaulting > 0) faultIn(block, size);
  return block;
}

}  // namespace

PrefaultLargeBlocks::PrefaultLargeBlocks() {
  ++prefaulting;
}

PrefaultLargeBlocks::~PrefaultLargeBlocks() {
  --prefaulting;
}

}  // namespace zelvora

ZELVORA_REPLACE_NEW_AND_DELETE(zelvora::allocate)
