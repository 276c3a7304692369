#pragma once

// The routines the benchmark times: for each, our implementation and the peers that compute the
// same result, and how each one's input is made from a raw input.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/Kernels.h"

namespace zelvora::bench {

enum class Kind { random, text, mixed, korean };

using Function = std::function<std::string(std::string_view)>;

struct Impl {
  std::string name;
  Function run;
  Function prepare;    // raw input -> this implementation's input; empty: the routine's input
  Function normalize;  // this implementation's output -> ours, for the agreement check
};

struct Routine {
  std::string name;
  Function prepare;         // raw input -> the routine's input; empty: the raw input itself
  std::vector<Impl> impls;  // ours first, then the peers
  std::vector<Kind> kinds;
  std::vector<kernels::Family> families;  // the kernel families ours runs
  std::size_t maxSize = static_cast<std::size_t>(-1);
};

const std::vector<Routine>& Routines();

}  // namespace zelvora::bench
