// The registry's state: the active kernel of each family, chosen once at start from what the CPU
// supports, and the names by which tests and the benchmark force another.

#include "codecs/Kernels.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace zelvora::kernels {
namespace {

// Ordered as the Family enumerators: Name casts a family to an index here, and parseChoice turns a
// matching position back into kFamilies at that position. A name out of order would force the
// wrong family.
constexpr std::string_view kFamilyNames[kFamilyCount] = {
    "base64", "hex", "ascii", "checks", "url", "base32", "base8", "xor", "crc32", "codepage",
};

struct KernelName {
  Kernel kernel;
  std::string_view name;
  std::string_view requirement;
};
// Rows stand in the order of the Kernel enumerators, since entry indexes by the enumerator's value
// without comparing the row's kernel field.
constexpr KernelName kKernelNames[] = {
    {Kernel::portable, "portable", "any CPU"},
    {Kernel::sse2, "sse2", "x86-64 (SSE2)"},
    {Kernel::ssse3, "ssse3", "x86-64 with SSSE3"},
    {Kernel::avx2, "avx2", "x86-64 with AVX2"},
    {Kernel::pclmul, "pclmul", "x86-64 with PCLMULQDQ and SSE4.1"},
    {Kernel::vpclmul, "vpclmul", "x86-64 with VPCLMULQDQ, AVX2, PCLMULQDQ and SSE4.1"},
    {Kernel::vpclmul512, "vpclmul512",
     "x86-64 with VPCLMULQDQ, AVX-512F, AVX-512VL, PCLMULQDQ and SSE4.1"},
    {Kernel::avx512, "avx512", "x86-64 with AVX-512F, AVX-512BW, AVX-512VBMI2, BMI2 and POPCNT"},
};

const KernelName& entry(Kernel kernel) {
  return kKernelNames[static_cast<std::size_t>(kernel)];
}

// A kernel the family does not list gives the list's size, which callers must test for before
// using the result as an index.
std::size_t positionIn(Family family, Kernel kernel) {
  const auto kernels = KernelsOf(family);
  return static_cast<std::size_t>(std::find(kernels.begin(), kernels.end(), kernel) -
                                  kernels.begin());
}

// One "family=kernel" or "kernel" choice: the family (none: every family) and the kernel.
struct Choice {
  std::optional<Family> family;
  Kernel kernel;
};

// Resolves names only, matched exactly: "hex=sse2" gives family hex and kernel sse2, "sse2" gives
// no family. Whether the family has that kernel is left to UseNamed. An empty text matches no
// kernel name and yields nullopt.
std::optional<Choice> parseChoice(std::string_view text) {
  Choice choice{std::nullopt, Kernel::portable};
  std::string_view kernelName = text;
  if (const std::size_t equals = text.find('='); equals != std::string_view::npos) {
    const auto* found =
        std::find(std::begin(kFamilyNames), std::end(kFamilyNames), text.substr(0, equals));
    if (found == std::end(kFamilyNames)) return std::nullopt;
    choice.family = kFamilies[found - std::begin(kFamilyNames)];
    kernelName = text.substr(equals + 1);
  }
  const auto* named = std::find_if(std::begin(kKernelNames), std::end(kKernelNames),
                                   [&](const KernelName& k) { return k.name == kernelName; });
  if (named == std::end(kKernelNames)) return std::nullopt;
  choice.kernel = named->kernel;
  return choice;
}

}  // namespace

std::string_view Name(Family family) {
  return kFamilyNames[static_cast<std::size_t>(family)];
}

std::string_view Name(Kernel kernel) {
  return entry(kernel).name;
}

std::string_view Requirement(Kernel kernel) {
  return entry(kernel).requirement;
}

bool Supported(Kernel kernel) {
  switch (kernel) {
    case Kernel::portable:
      return true;
#ifdef ZELVORA_X86_KERNELS
    case Kernel::sse2:
      return true;
    case Kernel::ssse3:
      return __builtin_cpu_supports("ssse3") != 0;
    case Kernel::avx2:
      return __builtin_cpu_supports("avx2") != 0;
    case Kernel::pclmul:
      return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    case Kernel::vpclmul:
      return __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2") &&
             __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    case Kernel::vpclmul512:
      return __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("pclmul") &&
             __builtin_cpu_supports("sse4.1");
    case Kernel::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2") &&
             __builtin_cpu_supports("popcnt");
#endif
    // Without ZELVORA_X86_KERNELS every kernel but portable ends here.
    default:
      return false;
  }
}

Kernel Best(Family family) {
  const auto kernels = KernelsOf(family);
  // The test compares k before decrementing it, so the body sees the last index down to 1. For
  // hex's three kernels that is 2, then 1; index 0, portable, needs no test and is the fallback
  // below.
  for (std::size_t k = kernels.size(); k-- > 1;) {
    if (Supported(kernels[k])) return kernels[k];
  }
  return kernels.front();
}

Kernel Active(Family family) {
  // The first request for a family may make the choice here, through chooseBest.
  return KernelsOf(family)[detail::activeIndex(family)];
}

bool Use(Family family, Kernel kernel) {
  const std::size_t position = positionIn(family, kernel);
  if (position == KernelsOf(family).size() || !Supported(kernel)) return false;
  // Stored one higher than the position because 0 means not chosen yet: hex's avx2, at position 2,
  // is stored as 3.
  detail::activeIndices[static_cast<std::size_t>(family)].store(
      static_cast<unsigned char>(position + 1));
  return true;
}

bool UseNamed(std::string_view choice) {
  // Every choice is checked before any is made.
  struct Made {
    Family family;
    Kernel kernel;
  };
  // Collects the checked choices so that a bad name late in the list leaves every family as it
  // was. An empty list succeeds and changes nothing.
  std::vector<Made> made;
  while (!choice.empty()) {
    const std::size_t comma = choice.find(',');
    const std::string_view one = choice.substr(0, comma);
    // With no comma the whole rest is dropped; npos + 1 would wrap to 0 and the loop would never
    // end. A single trailing comma is accepted, but an empty item before another comma fails in
    // parseChoice.
    choice.remove_prefix(comma == std::string_view::npos ? choice.size() : comma + 1);
    const std::optional<Choice> parsed = parseChoice(one);
    if (!parsed || !Supported(parsed->kernel)) return false;
    bool any = false;
    for (const Family f : kFamilies) {
      // A bare kernel name picks just the families that list it, so "ssse3" reaches url alone,
      // while "hex=ssse3" matches none and fails below.
      if ((!parsed->family || *parsed->family == f) &&
          positionIn(f, parsed->kernel) < KernelsOf(f).size()) {
        made.push_back({f, parsed->kernel});
        any = true;
      }
    }
    if (!any) return false;
  }
  // Applied in the order written, so in "portable,hex=avx2" the later item wins for hex.
  for (const Made& m : made) Use(m.family, m.kernel);
  return true;
}

// The first call's choice, unless Use made one first.
unsigned char detail::chooseBest(Family family) {
  const auto chosen = static_cast<unsigned char>(positionIn(family, Best(family)) + 1);
  unsigned char stored = 0;
  // Stores only if the entry is still 0. If another thread got there first, the exchange fails and
  // loads that thread's value into stored, which is then returned less one, so a concurrent Use is
  // not overwritten.
  activeIndices[static_cast<std::size_t>(family)].compare_exchange_strong(
      stored, chosen, std::memory_order_relaxed);
  return static_cast<unsigned char>((stored == 0 ? chosen : stored) - 1);
}

}  // namespace zelvora::kernels
