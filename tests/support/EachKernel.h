#pragma once

// Runs each test of a suite once per kernel of a family, that kernel forced; a kernel this CPU
// lacks is reported as a skipped test that names it.
//
//   class Base64Kernels : public EachKernel<kernels::Family::base64> {};
//   TEST_P(Base64Kernels, CleanTextRoundTrips) { ... }
//   ZELVORA_EACH_KERNEL(Base64Kernels);

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "codecs/Kernels.h"

namespace zelvora {

template <kernels::Family family>
class EachKernel : public ::testing::TestWithParam<kernels::Kernel> {
 public:
  static auto Kernels() {
    return ::testing::ValuesIn(kernels::KernelsOf(family).begin(),
                               kernels::KernelsOf(family).end());
  }

 protected:
  void SetUp() override {
    const kernels::Kernel kernel = GetParam();
    if (!kernels::Supported(kernel)) {
      GTEST_SKIP() << "kernel " << kernels::Name(kernel) << " of family " << kernels::Name(family)
                   << " needs " << kernels::Requirement(kernel) << ", which this CPU lacks";
    }
    forced_.emplace(family, kernel);
    ASSERT_TRUE(forced_->forced());
  }
  void TearDown() override { forced_.reset(); }

 private:
  std::optional<kernels::ScopedKernel> forced_;
};

}  // namespace zelvora

namespace zelvora::kernels {

// How GoogleTest shows a kernel: by its name.
inline void PrintTo(Kernel kernel, std::ostream* os) {
  *os << Name(kernel);
}

}  // namespace zelvora::kernels

namespace zelvora {

inline std::string KernelTestName(const ::testing::TestParamInfo<kernels::Kernel>& info) {
  return std::string(kernels::Name(info.param));
}

}  // namespace zelvora

// One instance of every test of the suite per kernel of its family, named after the kernel.
#define ZELVORA_EACH_KERNEL(Suite) \
  INSTANTIATE_TEST_SUITE_P(Kernels, Suite, Suite::Kernels(), ::zelvora::KernelTestName)
