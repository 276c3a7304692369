#pragma once

// Runs a test body once on every text kernel this CPU supports, each forced in turn.

#include <gtest/gtest.h>

#include "codecs/text_kernels.h"

namespace zelvora {

struct TextKernelCase {
  const char* name;
  text::Kernel kernel;
};

inline constexpr TextKernelCase kTextKernels[] = {
    {"portable", text::Kernel::portable},
    {"sse2", text::Kernel::sse2},
    {"ssse3", text::Kernel::ssse3},
};

template <typename Body>
void withEachKernel(Body body) {
  for (const TextKernelCase& c : kTextKernels) {
    SCOPED_TRACE(c.name);
    if (!text::Supported(c.kernel)) continue;
    const text::Kernel previous = text::UseKernel(c.kernel);
    body();
    text::UseKernel(previous);
  }
}

}  // namespace zelvora
