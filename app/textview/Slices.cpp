#include "app/textview/Slices.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace zelvora {

namespace {

constexpr int kMaxSlices = 8;
constexpr qsizetype kUnitsPerSlice = qsizetype(4) << 20;

}  // namespace

int SlicesFor(qsizetype units) {
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  return int(std::clamp<qsizetype>(units / kUnitsPerSlice, 1, std::min(kMaxSlices, cores)));
}

void RunSlices(int slices, const std::function<void(int)>& work) {
  std::vector<std::thread> threads;
  std::vector<int> here;
  threads.reserve(size_t(slices));
  here.reserve(size_t(slices));
  for (int s = 1; s < slices; ++s) {
    try {
      threads.emplace_back(work, s);
    } catch (const std::exception&) {
      // No thread (or no memory for one): the slice runs here.
      here.push_back(s);
    }
  }
  work(0);
  for (int s : here) work(s);
  for (std::thread& t : threads) t.join();
}

}  // namespace zelvora
