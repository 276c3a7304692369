#pragma once

// zelvora-cli run as a process for the tests of its options, output file, streams and messages:
// standard input from a file, a pipe, a folder or closed; standard output captured, full, closed,
// a pipe closed early or a terminal; limits, another user, a signal while it runs.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/Process.h"

namespace zelvora {

// How the child's standard input, output and error are set up.
enum class In { file, pipe, closed, directory };
enum class Out { captured, full, closed, pipeClosedEarly, terminal };
enum class Err { captured, pipeClosedEarly };

// A user and group to run as.
struct User {
  uid_t uid;
  gid_t gid;
};

struct Process {
  std::vector<std::string> args;
  std::string input;
  In in = In::file;
  Out out = Out::captured;
  std::vector<std::string> environment;  // NAME=value, added to the test's own
  bool ignoreBrokenPipe = false;
  rlim_t addressSpace = 0;   // 0: no limit
  std::size_t zeros = 0;     // with In::pipe: this many zero bytes follow the input
  rlim_t fileSize = 0;       // the largest file the child may write (ulimit -f); 0: no limit
  off_t inputOffset = 0;     // with In::file: where standard input stands when the child begins
  std::optional<User> user;  // run as this user and group (with no others), when root
  Err err = Err::captured;
  // With In::pipe: called with the child's id once the input is written, before the pipe is
  // closed.
  std::function<void(pid_t)> meanwhile;
};

struct Result {
  int status = -1;  // the exit status, or -1 when a signal ended the process
  int signal = 0;
  std::string out, err;
  off_t inputOffset = -1;  // with In::file: where standard input stood once the child ended
};

// Runs zelvora-cli with p's arguments in the folder `work` (the input file is its ".input").
Result run(const Process& p, const TempDir& work);

// The names in the folder: a temporary file left behind shows here.
std::vector<std::string> namesIn(const TempDir& dir);

// What the row's transformation gives for the input, with this key field and RC4 key.
std::string transformed(std::string_view name, std::string_view input, std::string keyField,
                        std::string rc4Key);

// The user nobody and its group, for the tests that plant files of another user; nullopt where
// there is no such user, or it may not run the program (a build tree in a private folder).
std::optional<User> Nobody();

// lstat's answer; a mode of 0 where there is no such file.
struct stat StatusOf(const std::string& path);

// The library that makes reads and writes fail on demand, preloaded (tests/cli/FaultInjection).
inline const std::string kPreload = "LD_PRELOAD=" ZELVORA_FAULT_INJECTION_PATH;
inline const std::string kAsanWithPreload = "ASAN_OPTIONS=verify_asan_link_order=0:handle_sigbus=0";

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace zelvora
