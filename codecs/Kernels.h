#pragma once

// The kernel registry (internal to the codecs and ciphers libraries, their tests and the
// benchmark). A family is a set of routines that share one choice of implementation; each of its
// kernels is named after the instructions it needs. When the program starts, every family runs
// the best kernel this CPU supports; Use forces another. The routines' exact steps, kept beside
// each family, are the reference every kernel is tested and fuzzed against.

#include <array>
#include <atomic>
#include <cstddef>
#include <span>
#include <string_view>

#if defined(__x86_64__)
#define ZELVORA_X86_KERNELS 1
#endif

namespace zelvora::kernels {

enum class Kernel : unsigned char {
  portable,    // plain C++ and tables; any CPU
  sse2,        // 16 bytes per step (x86-64, which always has SSE2)
  ssse3,       // sse2 and byte shuffles (x86-64 with SSSE3)
  avx2,        // 32 bytes per step (x86-64 with AVX2)
  pclmul,      // carry-less multiplication on 128 bits (x86-64 with PCLMULQDQ and SSE4.1)
  vpclmul,     // carry-less multiplication on 256 bits (x86-64 with VPCLMULQDQ and AVX2)
  vpclmul512,  // carry-less multiplication on 512 bits (x86-64 with VPCLMULQDQ, AVX-512F and VL)
  avx512,      // 64 bytes per step, masks and compression (x86-64 with AVX-512BW, VBMI2, BMI2)
};

enum class Family : unsigned char {
  base64,    // Base64 groups: standard digits, the XX digits, the MIME reading
  hex,       // two digits per byte: hexadecimal text and Base16, both ways
  ascii,     // ASCII runs of the code-page layer and the UTF-8 conversions
  checks,    // the digit checks and the removal of spaces
  url,       // URL percent-decoding
  base32,    // Base32 groups both ways
  base8,     // Base8 groups both ways
  xorKey,    // the key stream of the XOR decipher
  crc32,     // CRC-32 register updates
  codePage,  // the pane code page's table steps, both ways, from and to UTF-16 and UTF-8
};
inline constexpr std::size_t kFamilyCount = 10;

inline constexpr Family kFamilies[kFamilyCount] = {
    Family::base64, Family::hex,   Family::ascii,  Family::checks, Family::url,
    Family::base32, Family::base8, Family::xorKey, Family::crc32,  Family::codePage,
};

namespace detail {
using enum Kernel;
#ifdef ZELVORA_X86_KERNELS
inline constexpr Kernel kBase64[] = {portable, avx2};
inline constexpr Kernel kHex[] = {portable, sse2, avx2};
inline constexpr Kernel kAscii[] = {portable, sse2};
inline constexpr Kernel kChecks[] = {portable, avx2};
inline constexpr Kernel kUrl[] = {portable, sse2, ssse3};
inline constexpr Kernel kBase32[] = {portable, avx2};
inline constexpr Kernel kBase8[] = {portable, avx2};
inline constexpr Kernel kXorKey[] = {portable, avx2};
inline constexpr Kernel kCrc32[] = {portable, pclmul, vpclmul, vpclmul512};
inline constexpr Kernel kCodePage[] = {portable, avx512};
#else
inline constexpr Kernel kBase64[] = {portable};
inline constexpr Kernel kHex[] = {portable};
inline constexpr Kernel kAscii[] = {portable};
inline constexpr Kernel kChecks[] = {portable};
inline constexpr Kernel kUrl[] = {portable};
inline constexpr Kernel kBase32[] = {portable};
inline constexpr Kernel kBase8[] = {portable};
inline constexpr Kernel kXorKey[] = {portable};
inline constexpr Kernel kCrc32[] = {portable};
inline constexpr Kernel kCodePage[] = {portable};
#endif
}  // namespace detail

// The family's kernels: portable first, each preferred over those before it.
constexpr std::span<const Kernel> KernelsOf(Family family) {
  switch (family) {
    case Family::base64:
      return detail::kBase64;
    case Family::hex:
      return detail::kHex;
    case Family::ascii:
      return detail::kAscii;
    case Family::checks:
      return detail::kChecks;
    case Family::url:
      return detail::kUrl;
    case Family::base32:
      return detail::kBase32;
    case Family::base8:
      return detail::kBase8;
    case Family::xorKey:
      return detail::kXorKey;
    case Family::crc32:
      return detail::kCrc32;
    case Family::codePage:
      return detail::kCodePage;
  }
  return detail::kBase64;
}

std::string_view Name(Family family);
std::string_view Name(Kernel kernel);
// What the kernel needs of the CPU, in words ("x86-64 with AVX2").
std::string_view Requirement(Kernel kernel);

// True when this build has the kernel and this CPU runs it.
bool Supported(Kernel kernel);

// The last kernel of the family's list that this CPU supports.
Kernel Best(Family family);

Kernel Active(Family family);

// Makes the kernel the family's active one, for every thread. Returns false and changes nothing
// when the family has no such kernel or this CPU lacks what it needs.
bool Use(Family family, Kernel kernel);

// Forces kernels by name: "portable" or "avx2" (every family that has that kernel), or
// "base64=portable", and several of these separated by commas. Returns false and changes nothing
// when a name is unknown or a kernel unsupported.
bool UseNamed(std::string_view choice);

// Forces a kernel for the lifetime of the scope, then restores the one that was active.
class ScopedKernel {
 public:
  ScopedKernel(Family family, Kernel kernel)
      : family_(family), previous_(Active(family)), forced_(Use(family, kernel)) {}
  ~ScopedKernel() { Use(family_, previous_); }
  ScopedKernel(const ScopedKernel&) = delete;
  ScopedKernel& operator=(const ScopedKernel&) = delete;
  bool forced() const { return forced_; }

 private:
  Family family_;
  Kernel previous_;
  bool forced_;
};

namespace detail {
// Each family's active kernel as one more than its place in KernelsOf, 0 until the first call
// asks for it (the CPU's features are read then, not while statics are made). A kernel family's
// routine reads it on every call, so the read is a load and a test.
inline std::atomic<unsigned char> activeIndices[kFamilyCount]{};
unsigned char chooseBest(Family family);
inline unsigned char activeIndex(Family family) {
  const unsigned char stored =
      activeIndices[static_cast<std::size_t>(family)].load(std::memory_order_relaxed);
  return stored != 0 ? static_cast<unsigned char>(stored - 1) : chooseBest(family);
}
}  // namespace detail

// A family's table of implementations holds one entry per kernel of KernelsOf(family), in that
// order, each naming its kernel in a member `kernel`.
template <Family family, typename Implementation, std::size_t N>
constexpr bool TagsFollowKernelsOf(const std::array<Implementation, N>& implementations) {
  const std::span<const Kernel> expected = KernelsOf(family);
  if (N != expected.size()) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (implementations[i].kernel != expected[i]) return false;
  }
  return true;
}

// The implementation of the active kernel, from a family's table of implementations.
template <Family family, const auto& implementations>
const auto& ActiveOf() {
  static_assert(TagsFollowKernelsOf<family>(implementations),
                "one implementation per kernel of the family, tagged, in KernelsOf's order");
  return implementations[detail::activeIndex(family)];
}

}  // namespace zelvora::kernels
