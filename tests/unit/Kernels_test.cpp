// The kernel registry: what each family runs at start, and the ways tests and the benchmark force
// another kernel.

#include <gtest/gtest.h>

#include "codecs/Kernels.h"

namespace zelvora::kernels {
namespace {

// Puts every family back on its best kernel after each test.
class KernelRegistry : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const Family family : kFamilies) Use(family, Best(family));
  }
};

TEST_F(KernelRegistry, EachFamilyStartsOnTheLastKernelOfItsListThatTheCpuRuns) {
  for (const Family family : kFamilies) {
    SCOPED_TRACE(Name(family));
    const auto kernels = KernelsOf(family);
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.front(), Kernel::portable);
    Kernel expected = Kernel::portable;
    for (const Kernel kernel : kernels) {
      if (Supported(kernel)) expected = kernel;
    }
    EXPECT_EQ(Best(family), expected);
    EXPECT_EQ(Active(family), expected);
    EXPECT_FALSE(Requirement(Best(family)).empty());
  }
}

TEST_F(KernelRegistry, UseRefusesAKernelTheFamilyLacks) {
  EXPECT_FALSE(Use(Family::crc32, Kernel::avx2));
  EXPECT_FALSE(Use(Family::base64, Kernel::pclmul));
  EXPECT_EQ(Active(Family::crc32), Best(Family::crc32));
  EXPECT_EQ(Active(Family::base64), Best(Family::base64));
  EXPECT_TRUE(Use(Family::crc32, Kernel::portable));
  EXPECT_EQ(Active(Family::crc32), Kernel::portable);
}

TEST_F(KernelRegistry, ScopedKernelRestoresTheKernelThatWasActive) {
  {
    const ScopedKernel forced(Family::base64, Kernel::portable);
    EXPECT_TRUE(forced.forced());
    EXPECT_EQ(Active(Family::base64), Kernel::portable);
  }
  EXPECT_EQ(Active(Family::base64), Best(Family::base64));
}

// The choices the benchmark's --kernel flag takes.
TEST_F(KernelRegistry, ChoicesByName) {
  struct Case {
    const char* name;
    const char* choice;
    bool accepted;
    Family family;  // a family to look at afterwards
    bool portableAfter;
  };
  const Case cases[] = {
      {"every family portable", "portable", true, Family::crc32, true},
      {"one family", "crc32=portable", true, Family::crc32, true},
      {"one family leaves the others", "crc32=portable", true, Family::base64, false},
      {"two families", "base64=portable,url=portable", true, Family::url, true},
      {"unknown kernel", "neon", false, Family::crc32, false},
      {"unknown family", "base65=portable", false, Family::base64, false},
      {"a kernel the family lacks", "crc32=avx2", false, Family::crc32, false},
      {"one refused choice refuses all", "base64=portable,crc32=neon", false, Family::base64,
       false},
      {"empty family name", "=portable", false, Family::base64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UseNamed(c.choice), c.accepted);
    const bool portable = Active(c.family) == Kernel::portable;
    EXPECT_EQ(portable, c.portableAfter || Best(c.family) == Kernel::portable);
    for (const Family family : kFamilies) Use(family, Best(family));
  }
}

}  // namespace
}  // namespace zelvora::kernels
