#include "app/textview/Slices.h"

#include <algorithm>

#include "codecs/Parallel.h"

namespace zelvora {

namespace {

constexpr int kMaxSlices = 16;
constexpr qsizetype kUnitsPerSlice = qsizetype(4) << 20;

}  // namespace

int SlicesFor(qsizetype units) {
  const int cores = int(ParallelWidth());
  return int(std::clamp<qsizetype>(units / kUnitsPerSlice, 1, std::min(kMaxSlices, cores)));
}

void RunSlices(int slices, const std::function<void(int)>& work) {
  RunParallel(std::size_t(slices), [&](std::size_t s) { work(int(s)); });
}

}  // namespace zelvora
