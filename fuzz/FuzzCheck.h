#pragma once

// What every fuzz target shares: a check that stops the run with the failed property (libFuzzer
// then keeps the input as a crash), small readers of the parameters a target takes from the
// front of its input, the error a call raises, and the run of one computation under every kernel
// of a family.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codecs/Error.h"
#include "codecs/Kernels.h"

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

namespace zelvora::fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Takes the parameters of a call from the front of the input; what is left is the text.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : rest_(AsText(data, size)) {}

  // The next byte, or 0 once the input is used up.
  unsigned char byte() {
    if (rest_.empty()) return 0;
    const auto value = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    return value;
  }

  // The next `count` bytes, or fewer when the input ends first.
  std::string_view bytes(std::size_t count) {
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }

  // Bytes up to the next `separator` (which is dropped), or all that is left.
  std::string_view field(char separator) {
    const std::size_t end = rest_.find(separator);
    const std::string_view taken = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return taken;
  }

  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// The message of the project's error that the call raised, or "" when it raised none (a
// routine's message is never empty).
template <typename Call>
std::string ErrorOf(Call call) {
  try {
    call();
  } catch (const Error& error) {
    FUZZ_CHECK(error.what()[0] != '\0');
    return error.what();
  }
  return "";
}

// True when the call raised the project's error with this message; another message fails.
template <typename Call>
bool Refuses(Call call, std::string_view message) {
  const std::string error = ErrorOf(call);
  FUZZ_CHECK(error.empty() || error == message);
  return !error.empty();
}

// The result of `run` with the family's portable kernel forced, after checking that every other
// kernel this CPU runs gives the same.
template <typename Run>
auto SameUnderEveryKernel(kernels::Family family, Run run) {
  decltype(run()) reference;
  {
    const kernels::ScopedKernel portable(family, kernels::Kernel::portable);
    reference = run();
  }
  for (const kernels::Kernel kernel : kernels::KernelsOf(family)) {
    if (kernel == kernels::Kernel::portable || !kernels::Supported(kernel)) continue;
    const kernels::ScopedKernel forced(family, kernel);
    if (!(run() == reference)) {
      std::fprintf(stderr, "kernel %s of family %s differs from the portable kernel\n",
                   kernels::Name(kernel).data(), kernels::Name(family).data());
      std::abort();
    }
  }
  return reference;
}

}  // namespace zelvora::fuzz
