// zelvora-cli run as a process: operands and options in their forms, the output file, --text,
// the line break on a terminal, the messages, and every way reading and writing can fail
// (standard output full, closed or a pipe closed early; standard input a directory or failing
// partway, with a fault-injection library preloaded; memory running out).

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BuildSettings.h"
#include "ciphers/MD5.h"
#include "cli/Help.h"
#include "cli/Options.h"
#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "tests/support/Messages.h"
#include "tests/support/Process.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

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

// The names in the folder: a temporary file left behind shows here.
std::vector<std::string> namesIn(const TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir.file(".")))
    found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

// Reads both descriptors to their ends (a terminal's master ends with EIO once the child is gone).
void drain(int outFd, std::string& out, int errFd, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* into[2] = {&out, &err};
  int open = (outFd >= 0) + (errFd >= 0);
  if (outFd < 0) fds[0].fd = -1;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[k]->append(buffer, std::size_t(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
}

Result run(const Process& p, const TempDir& work) {
  const std::string inputPath = work.file(".input");
  int inFile = -1;
  if (p.in == In::file) {
    WriteFile(inputPath, p.input);
    // Opened here, so that the offset the child leaves in it can be read once it has ended.
    inFile = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (inFile < 0 || lseek(inFile, p.inputOffset, SEEK_SET) != p.inputOffset) return {};
  }
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  int master = -1, slave = -1;
  if (p.in == In::pipe && pipe(inPipe) != 0) return {};
  if ((p.out == Out::captured || p.out == Out::pipeClosedEarly) && pipe(outPipe) != 0) return {};
  if (p.out == Out::terminal) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);  // bytes pass as they are: no LF to CR LF on the way out
    tcsetattr(slave, TCSANOW, &raw);
  }
  if (pipe(errPipe) != 0) return {};
  if (p.out == Out::pipeClosedEarly) {
    close(outPipe[0]);
    outPipe[0] = -1;
  }

  std::vector<std::string> args = {ZELVORA_CLI_PATH};
  args.insert(args.end(), p.args.begin(), p.args.end());
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.file(".").c_str()) != 0) _exit(126);
    int in = -1;
    switch (p.in) {
      case In::file:
        in = inFile;
        break;
      case In::pipe:
        in = inPipe[0];
        close(inPipe[1]);
        break;
      case In::directory:
        in = open(work.file(".").c_str(), O_RDONLY | O_DIRECTORY);
        break;
      case In::closed:
        break;
    }
    if (in >= 0) dup2(in, 0);
    if (p.in == In::closed) close(0);
    switch (p.out) {
      case Out::captured:
      case Out::pipeClosedEarly:
        dup2(outPipe[1], 1);
        break;
      case Out::full:
        dup2(open("/dev/full", O_WRONLY), 1);
        break;
      case Out::terminal:
        setsid();
        dup2(slave, 1);
        break;
      case Out::closed:
        close(1);
        break;
    }
    dup2(errPipe[1], 2);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    signal(SIGPIPE, p.ignoreBrokenPipe ? SIG_IGN : SIG_DFL);
    if (p.addressSpace != 0) {
      const rlimit limit{p.addressSpace, p.addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (p.fileSize != 0) {
      const rlimit limit{p.fileSize, p.fileSize};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    const rlimit noCore{0, 0};  // a signal that dumps core leaves no file in the folder
    setrlimit(RLIMIT_CORE, &noCore);
    if (p.user &&
        (setgroups(0, nullptr) != 0 || setgid(p.user->gid) != 0 || setuid(p.user->uid) != 0)) {
      _exit(125);
    }
    for (const std::string& variable : p.environment) putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (inPipe[0] >= 0) close(inPipe[0]);
  if (outPipe[1] >= 0) close(outPipe[1]);
  if (slave >= 0) close(slave);
  close(errPipe[1]);
  if (p.err == Err::pipeClosedEarly) {
    close(errPipe[0]);
    errPipe[0] = -1;
  }
  std::thread feeder;
  if (p.in == In::pipe) {
    feeder = std::thread([&, fd = inPipe[1]] {
      signal(SIGPIPE, SIG_IGN);
      auto put = [&](const char* data, std::size_t size) {
        while (size > 0) {
          const ssize_t wrote = write(fd, data, size);
          if (wrote <= 0) return false;
          data += wrote;
          size -= std::size_t(wrote);
        }
        return true;
      };
      bool open = put(p.input.data(), p.input.size());
      const std::string zeros(1 << 20, '\0');
      for (std::size_t left = p.zeros; open && left > 0; left -= std::min(left, zeros.size()))
        open = put(zeros.data(), std::min(left, zeros.size()));
      if (p.meanwhile) p.meanwhile(pid);
      close(fd);
    });
  }
  Result result;
  drain(p.out == Out::terminal ? master : outPipe[0], result.out, errPipe[0], result.err);
  int status = 0;
  waitpid(pid, &status, 0);
  if (feeder.joinable()) feeder.join();
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (inFile >= 0) {
    result.inputOffset = lseek(inFile, 0, SEEK_CUR);
    close(inFile);
  }
  return result;
}

std::string transformed(std::string_view name, std::string_view input, std::string keyField,
                        std::string rc4Key) {
  const Command& command = *FindCommand(name);
  CommandEnvironment environment = MakeEnvironment(std::move(rc4Key));
  environment.keyField = std::move(keyField);
  return command.transform(input, environment);
}

// The longest first line of a key file that zelvora-cli reads, as its manual page states.
constexpr std::size_t kKeyLineBound = std::size_t{1} << 20;

constexpr std::string_view kHint = "zelvora-cli: Try 'zelvora-cli --help' for more information.\n";
const std::string kRc4Key = "\x01\x02\x03\x04\x05";
const std::string kPreload = "LD_PRELOAD=" ZELVORA_FAULT_INJECTION_PATH;
const std::string kAsanWithPreload = "ASAN_OPTIONS=verify_asan_link_order=0:handle_sigbus=0";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The user nobody and its group, for the tests that plant files of another user; nullopt where
// there is no such user, or it may not run the program (a build tree in a private folder).
std::optional<User> Nobody() {
  const passwd* user = getpwnam("nobody");
  if (user == nullptr) return std::nullopt;
  const User nobody{user->pw_uid, user->pw_gid};
  const ChildResult mayRun = InChild([&] {
    if (setgroups(0, nullptr) != 0 || setgid(nobody.gid) != 0 || setuid(nobody.uid) != 0) return 1;
    return access(ZELVORA_CLI_PATH, X_OK) == 0 ? 0 : 1;
  });
  if (mayRun.status != 0) return std::nullopt;
  return nobody;
}

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) status.st_mode = 0;
  return status;
}

// ---------------------------------------------------------------------------------------------
// Operands and options: every form gives what the row's transformation gives for the input.

TEST(CommandLine, OperandsAndOptionsInEveryForm) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@in" is a file holding the input
    std::string command, keyField = "8461", rc4Key = DefaultRc4Key();
    In in = In::file;
  };
  const std::string input = "Hello, -x\r\n";
  const Case cases[] = {
      {"standard input", {"base64-encode"}, "base64-encode"},
      {"standard input through a pipe",
       {"base64-encode"},
       "base64-encode",
       "8461",
       DefaultRc4Key(),
       In::pipe},
      {"FILE", {"base64-encode", "@in"}, "base64-encode", "8461", DefaultRc4Key(), In::closed},
      {"- is standard input", {"base64-encode", "-"}, "base64-encode"},
      {"the button's name", {"btnEnBase64", "@in"}, "base64-encode"},
      {"-o /dev/stdout, a pipe", {"base64-encode", "-o", "/dev/stdout"}, "base64-encode"},
      {"a FILE named like an option, after --",
       {"base64-encode", "--", "-x"},
       "base64-encode",
       "8461",
       DefaultRc4Key(),
       In::closed},
      {"--key TEXT", {"--key", "12", "xor-hex-encrypt"}, "xor-hex-encrypt", "12"},
      {"--key=TEXT", {"--key=12", "xor-hex-encrypt"}, "xor-hex-encrypt", "12"},
      {"option after the command", {"xor-hex-encrypt", "--key", "12"}, "xor-hex-encrypt", "12"},
      {"option after the FILE", {"xor-hex-encrypt", "@in", "--key=12"}, "xor-hex-encrypt", "12"},
      {"a key that begins with -", {"--key", "-5", "xor-hex-encrypt"}, "xor-hex-encrypt", "-5"},
      {"=-key", {"xor-hex-encrypt", "--key=-5"}, "xor-hex-encrypt", "-5"},
      {"the last key counts",
       {"--key=1", "--key=$FF", "xor-hex-encrypt"},
       "xor-hex-encrypt",
       "$FF"},
      {"--key-file, its first line",
       {"--key-file=key", "xor-hex-encrypt"},
       "xor-hex-encrypt",
       "  $2A"},
      // A key file's first line is read whole up to 1 MiB.
      {"--key-file, a first line longer than 64 KiB",
       {"--key-file=longkey", "xor-hex-encrypt"},
       "xor-hex-encrypt",
       std::string(65536, '0') + "12"},
      {"--key-file, spaces before the key beyond 64 KiB",
       {"--key-file=spacedkey", "xor-hex-encrypt"},
       "xor-hex-encrypt",
       std::string(70000, ' ') + "12"},
      {"--key-file, a first line of 1 MiB",
       {"--key-file", "boundkey", "xor-hex-encrypt"},
       "xor-hex-encrypt",
       std::string(kKeyLineBound, '0')},
      {"--rc4-key HEX", {"--rc4-key", "0102030405", "rc4-encrypt"}, "rc4-encrypt", "8461", kRc4Key},
      {"--rc4-key=hex", {"rc4-encrypt", "--rc4-key=0102030405"}, "rc4-encrypt", "8461", kRc4Key},
      {"--rc4-key-file, CR LF ended",
       {"--rc4-key-file", "rc4key", "rc4-encrypt"},
       "rc4-encrypt",
       "8461",
       kRc4Key},
      {"a key of 256 bytes",
       {"--rc4-key", std::string(512, 'f'), "rc4-encrypt"},
       "rc4-encrypt",
       "8461",
       std::string(256, '\xFF')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    WriteFile(work.file("in"), input);
    WriteFile(work.file("-x"), input);
    WriteFile(work.file("key"), "  $2A\nsecond line");
    WriteFile(work.file("rc4key"), "0102030405\r\n");
    WriteFile(work.file("longkey"), std::string(65536, '0') + "12\nsecond line");
    WriteFile(work.file("spacedkey"), std::string(70000, ' ') + "12");
    WriteFile(work.file("boundkey"), std::string(kKeyLineBound, '0') + "\r\n");
    Process p{c.args, input, c.in};
    for (std::string& arg : p.args)
      if (arg == "@in") arg = work.file("in");
    const Result r = run(p, work);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, transformed(c.command, input, c.keyField, c.rc4Key));
  }
}

// Bad usage: exit 64, a message with the program's name, the hint to --help, nothing on
// standard output.
TEST(CommandLine, BadUsage) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {"no command", {}, "zelvora-cli: no command given\n"},
      {"unknown command", {"no-such-command"}, "zelvora-cli: no such command: 'no-such-command'"},
      {"a shell button", {"BitBtn16"}, "zelvora-cli: no such command: 'BitBtn16'"},
      {"an empty command name", {""}, "zelvora-cli: no such command: '' (see --list)\n"},
      {"unknown option",
       {"--frobnicate", "base64-encode"},
       "zelvora-cli: unknown option '--frobnicate'\n"},
      {"unknown short option", {"-x", "base64-encode"}, "zelvora-cli: unknown option '-x'\n"},
      {"ambiguous option", {"--k=1", "xor-hex-encrypt"}, "zelvora-cli: option '--k' is ambiguous"},
      {"missing value", {"xor-hex-encrypt", "--key"}, "zelvora-cli: option '--key' needs a value"},
      {"missing output file",
       {"base64-encode", "-o"},
       "zelvora-cli: option '--output' needs a value"},
      {"a value where none is taken", {"--list=all"}, "zelvora-cli: option '--list' takes no"},
      {"two FILEs", {"base64-encode", "a", "b"}, "zelvora-cli: extra operand 'b'"},
      {"--check of a command that sums nothing",
       {"--check", "base64-encode", "a"},
       "zelvora-cli: option '--check' is for md5 and crc32"},
      {"-c of a command that sums nothing",
       {"url-decode", "-c"},
       "zelvora-cli: option '--check' is for md5 and crc32"},
      {"an RC4 key of no bytes", {"--rc4-key=", "rc4-encrypt"}, "zelvora-cli: --rc4-key takes"},
      {"an RC4 key of 257 bytes",
       {"--rc4-key", std::string(514, '0'), "rc4-encrypt"},
       "zelvora-cli: --rc4-key takes"},
      {"an odd number of digits",
       {"--rc4-key", "123", "rc4-encrypt"},
       "zelvora-cli: --rc4-key takes"},
      {"not hexadecimal", {"--rc4-key", "5G", "rc4-encrypt"}, "zelvora-cli: --rc4-key takes"},
      {"an RC4 key file of no bytes",
       {"--rc4-key-file=empty", "rc4-encrypt"},
       "zelvora-cli: the file 'empty' of --rc4-key-file takes an RC4 key of 1 to 256 bytes"},
      {"an RC4 key file of 70,000 digits",
       {"--rc4-key-file=digits", "rc4-encrypt"},
       "zelvora-cli: the file 'digits' of --rc4-key-file takes an RC4 key of 1 to 256 bytes"},
      {"a key file's first line beyond 1 MiB",
       {"--key-file=huge", "xor-hex-encrypt"},
       "zelvora-cli: the file 'huge' of --key-file has a first line longer than 1 MiB\n"},
      {"an RC4 key file's first line beyond 1 MiB",
       {"--rc4-key-file", "huge", "rc4-encrypt"},
       "zelvora-cli: the file 'huge' of --rc4-key-file has a first line longer than 1 MiB\n"},
      {"unknown character set",
       {"--text=NO-SUCH-SET", "base64-encode"},
       "zelvora-cli: unknown character set 'NO-SUCH-SET'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    WriteFile(work.file("empty"), "");
    WriteFile(work.file("digits"), std::string(70000, 'f') + "\n");
    WriteFile(work.file("huge"), std::string(kKeyLineBound + 1, '0') + "\n12");
    const Result r = run({c.args, "abc"}, work);
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(c.said)) << r.err;
    EXPECT_TRUE(r.err.ends_with(kHint)) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  }
}

// ---------------------------------------------------------------------------------------------
// -o FILE: written only when the command is done.

TEST(CommandLine, OutputFileIsReplacedOnlyWhenTheCommandIsDone) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> environment;
    int status;
    std::string said;  // the start of standard error
    rlim_t fileSize = 0;
  };
  const std::string named = "ZELVORA_NO_UNNAMED_FILES=1";
  const Case cases[] = {
      {"done", {"base64-encode", "-o", "out"}, "Hello", {}, 0, ""},
      {"done, where the file system makes no unnamed files",
       {"base64-encode", "-o", "out"},
       "Hello",
       {named},
       0,
       ""},
      {"done, -oFILE", {"base64-encode", "-oout"}, "Hello", {}, 0, ""},
      {"done, --output=FILE", {"--output=out", "base64-encode"}, "Hello", {}, 0, ""},
      {"refused by the empty-pane check",
       {"base64-encode", "-o", "out"},
       "",
       {},
       1,
       "zelvora-cli: " + std::string(kEmptyPaneMessage)},
      {"refused by a check",
       {"base64-decode", "-o", "out"},
       "QUJD\r\n",
       {},
       1,
       "zelvora-cli: " + std::string(CheckMessage("base64-decode"))},
      {"an error box",
       {"uu-decode", "-o", "out"},
       "begin",
       {},
       2,
       "zelvora-cli: UUDecode: Incorrect string format."},
      {"a write that fails",
       {"base64-encode", "-o", "out"},
       std::string(300000, 'x'),
       {"ZELVORA_FAIL_WRITE_AFTER=65536"},
       74,
       "zelvora-cli: out: No space left on device"},
      {"a write that fails, the new file named",
       {"base64-encode", "-o", "out"},
       std::string(300000, 'x'),
       {"ZELVORA_FAIL_WRITE_AFTER=65536", named},
       74,
       "zelvora-cli: out: No space left on device"},
      {"a write beyond the file-size limit",
       {"base64-encode", "-o", "out"},
       std::string(300000, 'x'),
       {},
       74,
       "zelvora-cli: out: File too large\n",
       65536},
      {"the same, the new file named",
       {"base64-encode", "-o", "out"},
       std::string(300000, 'x'),
       {named},
       74,
       "zelvora-cli: out: File too large\n",
       65536},
      {"a written file that does not reach the disk",
       {"base64-encode", "-o", "out"},
       "Hello",
       {"ZELVORA_FAIL_FSYNC=1"},
       74,
       "zelvora-cli: out: Input/output error"},
      {"a file in a missing folder",
       {"base64-encode", "-o", "missing/out"},
       "Hello",
       {},
       74,
       "zelvora-cli: missing/out: No such file or directory"},
      {"a folder",
       {"base64-encode", "-o", "folder"},
       "Hello",
       {},
       74,
       "zelvora-cli: folder: Is a directory"},
  };
  for (const Case& c : cases) {
    for (const bool exists : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (exists ? ", over a file" : ""));
      TempDir work;
      fs::create_directory(work.file("folder"));
      if (exists) {
        WriteFile(work.file("out"), "earlier result");
        chmod(work.file("out").c_str(), 0640);
      }
      Process p{c.args, c.input};
      p.environment = c.environment;
      p.environment.push_back(kPreload);
      p.environment.push_back(kAsanWithPreload);
      p.fileSize = c.fileSize;
      const Result r = run(p, work);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(r.err.starts_with(c.said)) << r.err;
      std::vector<std::string> names = {".input", "folder"};
      if (exists || c.status == 0) names.push_back("out");
      EXPECT_EQ(namesIn(work), names) << "a temporary file was left behind, or none was made";
      if (c.status == 0) {
        EXPECT_EQ(ReadFile(work.file("out")), "SGVsbG8=");
        struct stat status {};
        stat(work.file("out").c_str(), &status);
        const mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(status.st_mode & 0777, exists ? 0640 : 0666 & ~mask);
      } else if (exists) {
        EXPECT_EQ(ReadFile(work.file("out")), "earlier result");
      }
    }
  }
}

// The new file of -o keeps the old one's owner and group where the caller may give them, and
// its setuid and setgid bits only with the owner and group they run as: root writing over a
// program of nobody's leaves nobody's program, and nobody writing over root's leaves no setuid
// program of root's.
TEST(CommandLine, OutputFileKeepsItsOwnerAndHandsOutNoRights) {
  const auto nobody = Nobody();
  if (geteuid() != 0 || !nobody)
    GTEST_SKIP() << "needs root, and a user nobody who may run zelvora-cli";
  const User root{0, 0};
  struct Case {
    const char* name;
    User owner;
    mode_t mode;
    User caller;
    User kept;  // the new file's owner and group
    mode_t keptMode;
  };
  const User nobodyInRootsFile{0, nobody->gid};
  const Case cases[] = {
      {"root over a setuid program of nobody", *nobody, 04755, root, *nobody, 04755},
      {"root over a setgid file of nobody's group", nobodyInRootsFile, 02775, root,
       nobodyInRootsFile, 02775},
      {"root over a plain file of nobody", *nobody, 0640, root, *nobody, 0640},
      {"nobody over a setuid program of root that anyone may write", root, 06777, *nobody, *nobody,
       0777},
      {"nobody over a setgid file of root in nobody's group", nobodyInRootsFile, 02775, *nobody,
       *nobody, 02775},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    chmod(work.file(".").c_str(), 0777);
    WriteFile(work.file("out"), "earlier result");
    ASSERT_EQ(chown(work.file("out").c_str(), c.owner.uid, c.owner.gid), 0);
    ASSERT_EQ(chmod(work.file("out").c_str(), c.mode), 0);
    Process p{{"base64-encode", "-o", "out"}, "Hello"};
    if (c.caller.uid != 0) p.user = c.caller;
    const Result r = run(p, work);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(work.file("out")), "SGVsbG8=");
    const struct stat status = StatusOf(work.file("out"));
    EXPECT_EQ(status.st_uid, c.kept.uid);
    EXPECT_EQ(status.st_gid, c.kept.gid);
    EXPECT_EQ(status.st_mode & 07777, c.keptMode);
  }
}

// The old file's access list and extended attributes stay with its name; its file capabilities,
// which a write in place drops too, do not.
TEST(CommandLine, OutputFileKeepsItsAccessListButNotItsCapabilities) {
  TempDir work;
  const std::string out = work.file("out");
  WriteFile(out, "earlier result");
  // An access list of the kernel's form: version 2, then (tag, rights, id) in the tags' order:
  // the owner rw, nobody rw, the group r, the mask rw, others nothing.
  std::string list = {2, 0, 0, 0};
  auto entry = [&](std::uint16_t tag, std::uint16_t rights, std::uint32_t id) {
    for (int k = 0; k < 2; ++k) list += static_cast<char>(tag >> (8 * k));
    for (int k = 0; k < 2; ++k) list += static_cast<char>(rights >> (8 * k));
    for (int k = 0; k < 4; ++k) list += static_cast<char>(id >> (8 * k));
  };
  entry(0x01, 6, ~0u), entry(0x02, 6, 65534), entry(0x04, 4, ~0u), entry(0x10, 6, ~0u),
      entry(0x20, 0, ~0u);
  if (setxattr(out.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0 ||
      setxattr(out.c_str(), "user.origin", "mail", 4, 0) != 0) {
    GTEST_SKIP() << "the file system here keeps no access lists or extended attributes";
  }
  // The capability set of version 2: net_raw (bit 13) permitted and effective.
  const std::string capabilities = {1, 0, 0, 2, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const bool capable = setxattr(out.c_str(), "security.capability", capabilities.data(),
                                capabilities.size(), 0) == 0;
  const auto attribute = [&](const char* name) -> std::optional<std::string> {
    std::string value(256, '\0');
    const ssize_t size = getxattr(out.c_str(), name, value.data(), value.size());
    if (size < 0) return std::nullopt;
    value.resize(std::size_t(size));
    return value;
  };
  const auto listBefore = attribute("system.posix_acl_access");
  const mode_t modeBefore = StatusOf(out).st_mode & 07777;
  const Result r = run({{"base64-encode", "-o", "out"}, "Hello"}, work);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(out), "SGVsbG8=");
  EXPECT_EQ(attribute("system.posix_acl_access"), listBefore);
  EXPECT_EQ(attribute("user.origin"), std::optional<std::string>("mail"));
  EXPECT_EQ(StatusOf(out).st_mode & 07777, modeBefore);
  if (capable) {
    EXPECT_EQ(attribute("security.capability"), std::nullopt);
  }
}

// A link is followed only where the kernel's rule for sticky folders that anyone may write to
// lets it be followed, whether or not this system applies the rule: a link that nobody planted
// there does not make root replace root's own file. A link that is followed stays a link.
TEST(CommandLine, OutputFileFollowsALinkOnlyWhereTheKernelWould) {
  const auto nobody = Nobody();
  if (geteuid() != 0 || !nobody)
    GTEST_SKIP() << "needs root, and a user nobody who may run zelvora-cli";
  struct Case {
    const char* name;
    mode_t folderMode;
    bool folderOfNobody;
    bool linkOfNobody;
    const char* path;  // what -o names
    bool followed;
  };
  const Case cases[] = {
      {"nobody's link in a sticky folder that anyone may write to", 01777, false, true,
       "pub/result", false},
      {"a folder reached through such a link", 01777, false, true, "pub/dir/secret", false},
      {"root's own link there", 01777, false, false, "pub/result", true},
      {"nobody's link in nobody's own sticky folder", 01777, true, true, "pub/result", true},
      {"nobody's link in a folder that is not sticky", 0777, false, true, "pub/result", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    const std::string secret = work.file("secret");
    WriteFile(secret, "root's secret");
    chmod(secret.c_str(), 0600);
    fs::create_directory(work.file("pub"));
    chmod(work.file("pub").c_str(), c.folderMode);
    if (c.folderOfNobody) {
      ASSERT_EQ(chown(work.file("pub").c_str(), nobody->uid, nobody->gid), 0);
    }
    ASSERT_EQ(symlink(secret.c_str(), work.file("pub/result").c_str()), 0);
    ASSERT_EQ(symlink(work.file(".").c_str(), work.file("pub/dir").c_str()), 0);
    if (c.linkOfNobody) {
      ASSERT_EQ(lchown(work.file("pub/result").c_str(), nobody->uid, nobody->gid), 0);
      ASSERT_EQ(lchown(work.file("pub/dir").c_str(), nobody->uid, nobody->gid), 0);
    }
    const Result r = run({{"base64-encode", "-o", c.path}, "Hello"}, work);
    if (c.followed) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(ReadFile(secret), "SGVsbG8=");
    } else {
      EXPECT_EQ(r.status, 74);
      EXPECT_EQ(r.err, "zelvora-cli: " + std::string(c.path) +
                           ": Permission denied (a link of another user in a sticky folder that "
                           "anyone may write to is not followed)\n");
      EXPECT_EQ(ReadFile(secret), "root's secret");
    }
    EXPECT_TRUE(S_ISLNK(StatusOf(work.file("pub/result")).st_mode));
    EXPECT_EQ(StatusOf(secret).st_mode & 07777, 0600u);
    EXPECT_EQ(StatusOf(secret).st_uid, 0u);
  }
}

// A link to a file yet to be made gets its file, as the shell's ">" makes it, and stays a link.
TEST(CommandLine, ADanglingLinkGetsItsFileAndStaysALink) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it names
    std::string made;
  };
  const Case cases[] = {
      {"a link", {{"out", "made"}}, "made"},
      {"a link into another folder", {{"out", "sub/made"}}, "sub/made"},
      {"a link to a link", {{"out", "second"}, {"second", "sub/made"}}, "sub/made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    fs::create_directory(work.file("sub"));
    for (const auto& [name, target] : c.links)
      ASSERT_EQ(symlink(target.c_str(), work.file(name).c_str()), 0);
    const Result r = run({{"base64-encode", "-o", "out"}, "Hello"}, work);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(work.file(c.made)), "SGVsbG8=");
    for (const auto& link : c.links) EXPECT_TRUE(S_ISLNK(StatusOf(work.file(link.first)).st_mode));
  }
}

// A folder that takes no new file is named as the one that refused, whether the file is there
// or yet to be made; the file is left as it was.
TEST(CommandLine, AFolderThatRefusesTheNewFileIsNamed) {
  const auto nobody = Nobody();
  if (geteuid() == 0 && !nobody)
    GTEST_SKIP() << "as root, needs a user nobody who may run zelvora-cli";
  for (const char* name : {"shut/out", "shut/new"}) {
    SCOPED_TRACE(name);
    TempDir work;
    chmod(work.file(".").c_str(), 0755);
    fs::create_directory(work.file("shut"));
    WriteFile(work.file("shut/out"), "earlier result");
    chmod(work.file("shut/out").c_str(), 0666);
    chmod(work.file("shut").c_str(), 0555);
    Process p{{"base64-encode", "-o", name}, "Hello"};
    if (geteuid() == 0) p.user = nobody;  // root may write in any folder
    const Result r = run(p, work);
    EXPECT_EQ(r.status, 74);
    EXPECT_EQ(r.err,
              "zelvora-cli: " + std::string(name) + ": its folder shut: Permission denied\n");
    EXPECT_EQ(ReadFile(work.file("shut/out")), "earlier result");
    chmod(work.file("shut").c_str(), 0755);
    EXPECT_EQ(fs::exists(work.file("shut/new")), false);
  }
}

// Whatever signal ends the program while it writes the file of -o, the old file stays and no new
// one is left behind, whether the new file has a name meanwhile or not; so when a message cannot
// be written because standard error is a pipe closed early.
TEST(CommandLine, NothingIsLeftBehindWhateverEndsTheProgram) {
  struct Case {
    const char* name;
    int signal;
    bool fault;  // one the sanitizers catch and report instead
  };
  const Case cases[] = {
      {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},         {"SIGQUIT", SIGQUIT},
      {"SIGTERM", SIGTERM},     {"SIGUSR1", SIGUSR1},       {"SIGUSR2", SIGUSR2},
      {"SIGALRM", SIGALRM},     {"SIGPIPE", SIGPIPE},       {"SIGVTALRM", SIGVTALRM},
      {"SIGPROF", SIGPROF},     {"SIGXCPU", SIGXCPU},       {"SIGIO", SIGIO},
      {"SIGPWR", SIGPWR},       {"SIGSYS", SIGSYS},         {"SIGTRAP", SIGTRAP},
      {"SIGABRT", SIGABRT},     {"SIGSTKFLT", SIGSTKFLT},   {"SIGRTMIN", SIGRTMIN},
      {"SIGRTMAX", SIGRTMAX},   {"SIGSEGV", SIGSEGV, true}, {"SIGBUS", SIGBUS, true},
      {"SIGFPE", SIGFPE, true}, {"SIGILL", SIGILL, true},
  };
  for (const bool named : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (named ? ", the new file named" : ""));
      if (c.fault && kSanitized) continue;
      TempDir work;
      WriteFile(work.file("out"), "earlier result");
      Process p{{"base64-encode", "-o", "out"}, "Hello", In::pipe};
      p.environment = {kPreload, kAsanWithPreload};
      if (named) p.environment.push_back("ZELVORA_NO_UNNAMED_FILES=1");
      p.meanwhile = [&](pid_t pid) {
        // Once the new file is open (it is made before the input is read), the signal comes.
        const std::string folder = work.file("");
        bool open = false;
        for (int tries = 0; tries < 1000 && !open; ++tries) {
          std::error_code ignored;
          for (const auto& fd :
               fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
            const std::string file = fs::read_symlink(fd.path(), ignored).string();
            open = open || (file.starts_with(folder) && file != work.file("out"));
          }
          if (!open) usleep(10000);
        }
        EXPECT_TRUE(open) << "the new file was never opened";
        if (named) {
          EXPECT_EQ(namesIn(work).size(), 2u);
        }
        kill(pid, c.signal);
      };
      const Result r = run(p, work);
      EXPECT_EQ(r.signal, c.signal) << r.status << r.err;
      EXPECT_EQ(namesIn(work), std::vector<std::string>{"out"});
      EXPECT_EQ(ReadFile(work.file("out")), "earlier result");
    }
  }

  TempDir work;
  WriteFile(work.file("out"), "earlier result");
  Process refused{{"base64-encode", "-o", "out"}, ""};
  refused.err = Err::pipeClosedEarly;
  const Result r = run(refused, work);
  EXPECT_EQ(r.signal, SIGPIPE);
  EXPECT_EQ(namesIn(work), (std::vector<std::string>{".input", "out"}));
  EXPECT_EQ(ReadFile(work.file("out")), "earlier result");
}

// ---------------------------------------------------------------------------------------------
// Standard input from where the caller left it, and left at the end of what was read, as the
// standard tools leave it ({ dd bs=7 count=1; zelvora-cli md5; cat; } < file).

TEST(CommandLine, StandardInputIsReadFromItsOffsetAndLeftAtItsEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    off_t offset;
    int status = 0;
  };
  // Hexadecimal digits, which every command below takes.
  std::string input;
  while (input.size() < 10000) input += "0123456789ABCDEF";
  const off_t end = off_t(input.size());
  const Case cases[] = {
      {"read in pieces", {"base64-encode"}, 8},
      {"hashed", {"md5"}, 8},
      {"held whole", {"rc4-decrypt"}, 8},
      {"held whole, from a later page", {"rc4-decrypt"}, 4100},
      {"held whole as text", {"--text", "url-encode"}, 4100},
      {"at its end", {"base64-encode"}, end, 1},
      {"at its end, held whole", {"rc4-decrypt"}, end, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    Process p{c.args, input};
    p.inputOffset = c.offset;
    p.environment = {"LC_ALL=C"};
    const Result r = run(p, work);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out, transformed(c.args.back(), input.substr(std::size_t(c.offset)), "8461",
                                   DefaultRc4Key()));
    }
    EXPECT_EQ(r.inputOffset, end);
  }
}

// A file nearly as large as the address space allowed streams through in pieces: its memory
// does not grow with it (mapped whole, it left too little room for the rest, and a command
// failed with part of its result written).
TEST(CommandLine, AStreamedFileNeedsNoRoomForItsWhole) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  constexpr rlim_t kLimit = rlim_t{256} << 20;
  constexpr int kMiB = 240;
  TempDir work;
  // Random bytes (a run of zeros takes the commands' fast paths, which need less room).
  std::string block(1 << 20, '\0');
  std::mt19937_64 random(20);
  for (char& byte : block) byte = static_cast<char>(random());
  {
    std::ofstream big(work.file("big"), std::ios::binary);
    for (int k = 0; k < kMiB; ++k) big.write(block.data(), std::streamsize(block.size()));
    ASSERT_TRUE(big.good());
  }

  Process encoding{{"utf8-encode", "big", "-o", "/dev/null"}};
  encoding.addressSpace = kLimit;
  const Result encoded = run(encoding, work);
  EXPECT_EQ(encoded.status, 0) << encoded.err;
  EXPECT_EQ(encoded.err, "");

  Process hashing{{"md5", "big"}};
  hashing.addressSpace = kLimit;
  const Result hashed = run(hashing, work);
  MD5Hasher hasher;
  for (int k = 0; k < kMiB; ++k) hasher.update(block);
  EXPECT_EQ(hashed.status, 0) << hashed.err;
  EXPECT_EQ(hashed.out, MD5ToHex(hasher.finish()));
}

// ---------------------------------------------------------------------------------------------
// Names in messages: as coreutils 9.1's cat writes them in the C.UTF-8 locale, so that no
// control byte reaches the terminal and the message is UTF-8 whatever the name's bytes.

TEST(CommandLine, NamesInMessagesAreQuotedAsTheStandardToolsQuoteThem) {
  struct Case {
    const char* name;
    std::string file, written;
  };
  const Case cases[] = {
      {"a plain name", "plain-1.txt", "plain-1.txt"},
      {"Hangul", "한글", "한글"},
      {"characters the shell takes as they are", "a@b%c,d{e}f]x#", "a@b%c,d{e}f]x#"},
      {"a space", "a b", "'a b'"},
      {"a quote", "it's", "\"it's\""},
      {"a quote and a dollar", "a'$b", "'a'\\''$b'"},
      {"a hash at the start", "#x", "'#x'"},
      {"a tilde at the start", "~x", "'~x'"},
      {"an equals sign", "a=b", "'a=b'"},
      {"a line break", "a\nb", "'a'$'\\n''b'"},
      {"a name that ends with one", "a\n", "'a'$'\\n'"},
      {"a tab and a quote", "a\tb'c", "'a'$'\\t''b'\\''c'"},
      {"an escape sequence that sets the title", "\x1b]0;pwn\a", "''$'\\033'']0;pwn'$'\\a'"},
      {"DEL", "a\x7f", "'a'$'\\177'"},
      {"a byte that is no UTF-8",
       "a\xff"
       "b",
       "'a'$'\\377''b'"},
      {"a C1 control", "\xc2\x9b", "''$'\\302\\233'"},
      {"the line separator", "\xe2\x80\xa8", "''$'\\342\\200\\250'"},
      {"a surrogate", "\xed\xa0\x80", "''$'\\355\\240\\200'"},
      {"an overlong form", "\xc0\x80", "''$'\\300\\200'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    const Result missing = run({{"md5", c.file}}, work);
    EXPECT_EQ(missing.status, 74);
    EXPECT_EQ(missing.err, "zelvora-cli: " + c.written + ": No such file or directory\n");
  }
  // The name of -o, and a word set apart in a message, which is in quotes even where it needs
  // none.
  TempDir work;
  EXPECT_EQ(run({{"md5", "-o", "no/a\x1b[2J"}, "abc"}, work).err,
            "zelvora-cli: 'no/a'$'\\033''[2J': No such file or directory\n");
  EXPECT_TRUE(run({{"base64-encode", "a", "plain"}}, work)
                  .err.starts_with("zelvora-cli: extra operand 'plain' "));
  EXPECT_TRUE(run({{"base64-encode", "a", "\x1b[2J"}}, work)
                  .err.starts_with("zelvora-cli: extra operand ''$'\\033''[2J' "));
  EXPECT_TRUE(run({{"\x1b[2J"}}, work)
                  .err.starts_with("zelvora-cli: no such command: ''$'\\033''[2J' (see"));
}

// ---------------------------------------------------------------------------------------------
// --text: the input as pasted into the window, the output as copied out of it.

TEST(CommandLine, TextInACharacterSet) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input, expected;
    std::string locale = "LC_ALL=C";
  };
  const Case cases[] = {
      {"Korean to UTF-8 escapes", {"--text", "utf8-encode"}, "가", "%EA%B0%80"},
      {"in a UTF-8 locale", {"--text", "utf8-encode"}, "가", "%EA%B0%80", "LC_ALL=C.UTF-8"},
      {"UTF-8 escapes to Korean", {"--text", "utf8-decode"}, "%EA%B0%80", "가"},
      {"the pane's bytes are CP949", {"--text", "base16-encode"}, "한", "MHNB"},
      {"a character CP949 lacks is ?", {"--text", "url-encode"}, "a😀b", "a%3Fb"},
      {"a byte that is no UTF-8 is ?", {"--text", "url-encode"}, "a\xFF", "a%3F"},
      {"every line break is the pane's CR LF",
       {"--text", "url-encode"},
       "a\r\nb\nc\rd",
       "a%0D%0Ab%0D%0Ac%0D%0Ad"},
      {"line breaks are copied as LF", {"--text", "url-decode"}, "a%0D%0Ab%0Ac%0Dd", "a\nb\nc\nd"},
      {"the pane ends at a zero byte", {"--text", "url-decode"}, "ab%00cd", "ab"},
      {"a byte that is no character is copied as its own unit, the character after it whole",
       {"--text", "url-decode"},
       "%FE%81%5A%80%B0%A1",
       "\uF7FE갴\uF780가"},
      {"another character set", {"--text=EUC-KR", "utf8-decode"}, "%EA%B0%80", "\xB0\xA1"},
      {"without --text the bytes are the pane's", {"utf8-encode"}, "가", "%E5%AA%9B%EF%9E%80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    Process p{c.args, c.input};
    p.environment = {c.locale};
    const Result r = run(p, work);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// A result shown on a terminal ends with a line break; in a pipe or a file it stays as it is.

TEST(CommandLine, OneLineBreakAfterAResultOnATerminal) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    Out out;
    std::string expected;
  };
  const Case cases[] = {
      {"a terminal", {"base64-encode"}, "Hello", Out::terminal, "SGVsbG8=\n"},
      {"a result that ends with one", {"base64-decode"}, "QUJDCg==", Out::terminal, "ABC\n"},
      {"a result that ends with CR", {"base64-decode"}, "QUJDDQ==", Out::terminal, "ABC\r\n"},
      {"a pipe", {"base64-encode"}, "Hello", Out::captured, "SGVsbG8="},
      {"a refusal writes nothing", {"base64-encode"}, "", Out::terminal, ""},
      {"a file", {"base64-encode", "-o", "out"}, "Hello", Out::terminal, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    const Result r = run({c.args, c.input, In::file, c.out}, work);
    EXPECT_EQ(r.out, c.expected);
    if (c.args.size() == 3) {
      EXPECT_EQ(ReadFile(work.file("out")), "SGVsbG8=");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Messages and failures: each is told with the program's name, a failed read or write with the
// file and the system's reason, and nothing reaches standard output.

TEST(CommandLine, FailuresAreToldAndNeverSucceed) {
  struct Case {
    const char* name;
    Process process;
    int status;
    std::string said;
  };
  const std::string large(3 << 20, 'A');
  const std::string& preload = kPreload;
  const std::string& asan = kAsanWithPreload;
  const Case cases[] = {
      {"a refusal",
       {{"base64-encode"}, ""},
       1,
       "zelvora-cli: " + std::string(kEmptyPaneMessage) + "\n"},
      {"the key field refused",
       {{"--key", "12 ", "xor-hex-encrypt"}, "abc"},
       1,
       "zelvora-cli: " + std::string(kInvalidKeyMessage) + "\n"},
      {"an error box",
       {{"not-hex-decrypt"}, "9G"},
       2,
       "zelvora-cli: '$9G' is not a valid integer value.\n"},
      {"standard output full",
       {{"base64-encode"}, "Hello", In::file, Out::full},
       74,
       "zelvora-cli: standard output: No space left on device\n"},
      {"standard output closed",
       {{"base64-encode"}, "Hello", In::file, Out::closed},
       74,
       "zelvora-cli: standard output: Bad file descriptor\n"},
      {"a pipe closed early",
       {{"base64-encode"}, large, In::file, Out::pipeClosedEarly, {}, true},
       74,
       "zelvora-cli: standard output: Broken pipe\n"},
      {"--help on a full disk",
       {{"--help"}, "", In::file, Out::full},
       74,
       "zelvora-cli: standard output: No space left on device\n"},
      {"--list on a full disk",
       {{"--list"}, "", In::file, Out::full},
       74,
       "zelvora-cli: standard output: No space left on device\n"},
      {"--version, output closed",
       {{"--version"}, "", In::file, Out::closed},
       74,
       "zelvora-cli: standard output: Bad file descriptor\n"},
      {"standard input a directory",
       {{"md5"}, "", In::directory},
       74,
       "zelvora-cli: standard input: Is a directory\n"},
      {"standard input closed",
       {{"md5"}, "", In::closed},
       74,
       "zelvora-cli: standard input: Bad file descriptor\n"},
      {"a FILE that is missing",
       {{"md5", "missing"}},
       74,
       "zelvora-cli: missing: No such file or directory\n"},
      {"a FILE that is a directory", {{"md5", "."}}, 74, "zelvora-cli: .: Is a directory\n"},
      {"a key file that is missing",
       {{"--key-file", "missing", "xor-hex-encrypt"}},
       74,
       "zelvora-cli: missing: No such file or directory\n"},
      {"a streamed read that fails partway",
       {{"md5"}, large, In::pipe, Out::captured, {preload, asan, "ZELVORA_FAIL_READ_AFTER=131072"}},
       74,
       "zelvora-cli: standard input: Input/output error\n"},
      {"a held read that fails partway",
       {{"base64-decode"},
        large,
        In::pipe,
        Out::captured,
        {preload, asan, "ZELVORA_FAIL_READ_AFTER=1500000"}},
       74,
       "zelvora-cli: standard input: Input/output error\n"},
      {"a mapped file cut short",
       {{"rc4-decrypt"},
        large,
        In::file,
        Out::captured,
        {preload, asan, "ZELVORA_CUT_MAPPED_FILES=1"}},
       74,
       "zelvora-cli: standard input: changed while being read\n"},
      {"a FILE cut short while it is mapped",
       {{"rc4-decrypt", ".input"},
        large,
        In::file,
        Out::captured,
        {preload, asan, "ZELVORA_CUT_MAPPED_FILES=1"}},
       74,
       "zelvora-cli: .input: changed while being read\n"},
      {"a file cut short while it is read in pieces",
       {{"md5"},
        large,
        In::file,
        Out::captured,
        {preload, asan, "ZELVORA_NO_FILE_MAPPINGS=1", "ZELVORA_CUT_READ_FILE_AFTER=1500000"}},
       74,
       "zelvora-cli: standard input: changed while being read\n"},
      {"a file cut short while it is mapped and gone through in pieces",
       {{"md5"}, large, In::file, Out::captured, {preload, asan, "ZELVORA_CUT_MAPPED_FILES=1"}},
       74,
       "zelvora-cli: standard input: changed while being read\n"},
      {"a file cut short under a decoder that checks it whole, mapped",
       {{"base64-decode"},
        large,
        In::file,
        Out::captured,
        {preload, asan, "ZELVORA_CUT_MAPPED_FILES=1"}},
       74,
       "zelvora-cli: standard input: changed while being read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    const Result r = run(c.process, work);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.said);
  }
}

// Without SIGPIPE ignored, a pipe closed early ends the program by that signal, as it ends every
// program that writes to it.
TEST(CommandLine, APipeClosedEarlyEndsTheProgramBySignal) {
  TempDir work;
  const Result r =
      run({{"base64-encode"}, std::string(1 << 20, 'A'), In::file, Out::pipeClosedEarly}, work);
  EXPECT_EQ(r.signal, SIGPIPE);
}

// A source larger than the memory allowed: a command that must hold it says so in words and
// exits 2; a command that streams goes through it.
TEST(CommandLine, MemoryThatRunsOutIsToldInWords) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  constexpr rlim_t kLimit = rlim_t{512} << 20;
  constexpr std::size_t kZeros = std::size_t{640} << 20;
  TempDir work;
  Process holding{{"int-to-binary"}, "1", In::pipe};
  holding.addressSpace = kLimit;
  holding.zeros = kZeros;
  const Result held = run(holding, work);
  EXPECT_EQ(held.status, 2);
  EXPECT_EQ(held.out, "");
  EXPECT_EQ(held.err, "zelvora-cli: Not enough memory to read the text of the source pane.\n");

  Process streaming = holding;
  streaming.args = {"md5"};
  streaming.input = "";
  const Result streamed = run(streaming, work);
  MD5Hasher hasher;
  const std::string zeros(1 << 20, '\0');
  for (std::size_t k = 0; k < kZeros / zeros.size(); ++k) hasher.update(zeros);
  EXPECT_EQ(streamed.status, 0) << streamed.err;
  EXPECT_EQ(streamed.out, MD5ToHex(hasher.finish()));
}

// ---------------------------------------------------------------------------------------------
// --help and --version

TEST(CommandLine, HelpNamesEveryOptionCommandAndStatus) {
  TempDir work;
  const Result r = run({{"--help"}}, work);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(
      r.out.starts_with("Usage: zelvora-cli [OPTION]... COMMAND [FILE]\n"
                        "  or:  zelvora-cli [OPTION]... md5|crc32 [--check] FILE...\n"))
      << r.out;
  // Standard hexadecimal or Base32 text is no input for the Base16 and Base32 decoders.
  EXPECT_NE(r.out.find("\n  " + std::string(cli::kOwnDigitsNote) + "\n"), std::string::npos);
  EXPECT_NE(r.out.find("RFC 4648"), std::string::npos);
  for (const cli::Option& option : cli::Options()) {
    EXPECT_NE(r.out.find("\n  " + cli::OptionSynopsis(option.name) + " "), std::string::npos)
        << option.name;
  }
  for (const cli::CommandGroup& group : cli::CommandGroups()) {
    const std::size_t title = r.out.find("\n  " + std::string(group.title) + ":\n");
    ASSERT_NE(title, std::string::npos) << group.title;
    std::size_t at = title;
    for (const Command* command : group.commands) {
      // Each command with its caption and panes, in the window's order within its group.
      const std::size_t line = r.out.find("\n    " + std::string(command->name) + " ", at);
      ASSERT_NE(line, std::string::npos) << command->name;
      const std::string text = r.out.substr(line + 1, r.out.find('\n', line + 1) - line - 1);
      EXPECT_NE(text.find(" " + std::string(command->caption) + " "), std::string::npos) << text;
      EXPECT_TRUE(text.ends_with(cli::Direction(*command))) << text;
      at = line + 1;
    }
  }
  for (const char* status : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  64 ", "\n  74 "})
    EXPECT_NE(r.out.find(status), std::string::npos) << status;
  const std::size_t examples = r.out.find("\nExamples:\n");
  ASSERT_NE(examples, std::string::npos);
  EXPECT_EQ(std::count(r.out.begin() + long(examples) + 1, r.out.end(), '\n'), 4);
  EXPECT_NE(r.out.find("can be read by every user of this\ncomputer"), std::string::npos);
  for (std::size_t at = 0, end; at < r.out.size(); at = end + 1) {
    end = r.out.find('\n', at);
    EXPECT_LE(end - at, 80u) << "a line wider than a terminal: " << r.out.substr(at, end - at);
  }
}

// ---------------------------------------------------------------------------------------------
// A line break or a zero byte that a shell user would not suspect: under a refusal it causes, a
// second line names its position and the way out; a decoder that reads it as data keeps its
// result and status and warns once, naming the first line break.

TEST(CommandLine, LineBreaksThatCauseARefusalOrAWrongResultAreNamed) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    In in;
    int status;
    std::string note;  // the line after the command's own message (or alone); empty: none
  };
  const std::string endsWith =
      ", which the check refuses; echo adds one: give the text with printf '%s' instead, or "
      "remove line breaks with tr -d '\\r\\n'";
  const std::string holds = ", which the check refuses: remove line breaks with tr -d '\\r\\n'";
  const std::string mime =
      ", which MIMEDecode reads as the digit A (0), shifting every later digit; remove line "
      "breaks first with tr -d '\\r\\n'";
  // Base64 wrapped after 76 characters, as base64(1) and mail write it; the first line break is
  // byte 77.
  const std::string wrapped = std::string(76, 'Q') + "\n" + std::string(40, 'Q') + "\n";
  // A first line break well past the first piece the command line reads.
  const std::string late = std::string(3 << 20, 'Q') + "\nQQQQ";
  const Case cases[] = {
      {"echo's line break",
       {"base64-decode"},
       "SGVsbG8=\n",
       In::pipe,
       1,
       "the input ends with a line break at byte 9" + endsWith},
      {"echo's line break, from a file",
       {"base64-decode", "in"},
       "SGVsbG8=\n",
       In::closed,
       1,
       "the input ends with a line break at byte 9" + endsWith},
      {"CR LF at the end",
       {"base32-decode"},
       "JBUQ====\r\n",
       In::pipe,
       1,
       "the input ends with a line break at byte 9" + endsWith},
      {"lines",
       {"base16-decode"},
       "EI\nGJ",
       In::pipe,
       1,
       "the input holds a line break at byte 3" + holds},
      {"a zero byte",
       {"base8-decode"},
       std::string("CAC\0=====", 9),
       In::pipe,
       1,
       "the input holds a zero byte at byte 4, which the check refuses: remove zero bytes with "
       "tr -d '\\000'"},
      {"a decimal number from echo",
       {"int-to-hexa"},
       "255\n",
       In::pipe,
       1,
       "the input ends with a line break at byte 4" + endsWith},
      {"a key with a line break",
       {"--key", "12\n", "xor-hex-encrypt"},
       "abc",
       In::pipe,
       1,
       "the key (--key) holds a line break at byte 3, which the check refuses: give the key "
       "without it (--key-file reads the first line of its file, without the line break)"},
      {"--text, echo's line break",
       {"--text=UTF-8", "base64-decode"},
       "SGVsbG8=\n",
       In::pipe,
       1,
       "the input ends with a line break at byte 9" + endsWith},
      // A refusal at a later piece of a source read a piece at a time, or mapped whole.
      {"echo's line break after pieces",
       {"base64-decode"},
       std::string(3 << 20, 'Q') + "\n",
       In::pipe,
       1,
       "the input ends with a line break at byte 3145729" + endsWith},
      {"echo's line break after pieces, from a file",
       {"base64-decode", "in"},
       std::string(3 << 20, 'Q') + "\n",
       In::closed,
       1,
       "the input ends with a line break at byte 3145729" + endsWith},
      {"a bad byte before the line break, pieces in",
       {"base64-decode"},
       std::string((2 << 20) + 10, 'Q') + "*QQ\n",
       In::pipe,
       1,
       ""},
      // The first piece (1 MiB) ends with the line break, but more follows it.
      {"a line break that ends a piece",
       {"base64-decode"},
       std::string((1 << 20) - 1, 'Q') + "\nQQQQ",
       In::pipe,
       1,
       "the input holds a line break at byte 1048576" + holds},
      // Refused before the line break: the line break is not the cause, and nothing is added.
      {"a character outside the digits first", {"base64-decode"}, "SG*sbG8=\n", In::pipe, 1, ""},
      {"lower-case hexadecimal first", {"hexa-to-int"}, "ff\n", In::pipe, 1, ""},
      {"no line break", {"base64-decode"}, "SG*sbG8=", In::pipe, 1, ""},
      // Decoders that read a line break as data.
      {"MIME lines",
       {"mime-decode"},
       wrapped,
       In::pipe,
       0,
       "warning: the input holds a line break at byte 77" + mime},
      {"MIME lines from a file",
       {"mime-decode", "in"},
       wrapped,
       In::closed,
       0,
       "warning: the input holds a line break at byte 77" + mime},
      {"a late line break",
       {"mime-decode"},
       late,
       In::pipe,
       0,
       "warning: the input holds a line break at byte 3145729" + mime},
      {"a late line break in a file",
       {"mime-decode", "in"},
       late,
       In::closed,
       0,
       "warning: the input holds a line break at byte 3145729" + mime},
      {"XX lines",
       {"xx-decode"},
       "EI71\r\nEI71",
       In::pipe,
       0,
       "warning: the input holds a line break at byte 5, which XXDecode reads as the digit + (0), "
       "shifting every later digit; remove line breaks first with tr -d '\\r\\n'"},
      {"RC4 text from echo",
       {"rc4-decrypt"},
       "SGVsbG8\n",
       In::pipe,
       0,
       "warning: the input holds a line break at byte 8, and RC4 decryption gives nothing for a "
       "text with a character outside Base64; remove line breaks first with tr -d '\\r\\n'"},
      {"MIME text on one line", {"mime-decode"}, "SGVsbG8=", In::pipe, 0, ""},
      {"a zero byte is data to MIMEDecode",
       {"mime-decode"},
       std::string("QQ\0Q", 4),
       In::pipe,
       0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    WriteFile(work.file("in"), c.input);
    const Result r = run({c.args, c.input, c.in}, work);
    const std::vector<std::string>& args = c.args;
    const std::string command = *std::find_if(
        args.begin(), args.end(), [](const std::string& a) { return FindCommand(a) != nullptr; });
    EXPECT_EQ(r.status, c.status) << r.err;
    std::string said;
    if (c.status == 0) {
      // The result and the status are the command's own.
      EXPECT_EQ(r.out, transformed(command, c.input, "8461", DefaultRc4Key()));
    } else {
      EXPECT_EQ(r.out, "");
      said = "zelvora-cli: " + std::string(CheckMessage(command)) + "\n";
    }
    EXPECT_EQ(r.err, said + (c.note.empty() ? "" : "zelvora-cli: " + c.note + "\n"));
  }
}

TEST(CommandLine, VersionInTheGnuForm) {
  TempDir work;
  const Result r = run({{"--version"}}, work);
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = r.out.find('\n', at);
    lines.push_back(r.out.substr(at, end - at));
    at = end == std::string::npos ? r.out.size() : end + 1;
  }
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "zelvora-cli (Zelvora) " + std::string(settings::kVersion));
  EXPECT_TRUE(lines[1].starts_with("Copyright (C) ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" the Zelvora authors")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("License MIT")) << lines[2];
}

}  // namespace
}  // namespace zelvora
