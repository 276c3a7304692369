#pragma once

// zelvora-cli's exit status.

namespace zelvora::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;  // a check refused; with md5 --check: a file did not match
inline constexpr int kExitError = 2;
inline constexpr int kExitUsage = 64;
inline constexpr int kExitInputOutput = 74;

}  // namespace zelvora::cli
