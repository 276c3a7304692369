#include "tests/cli/CliProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "commands/CommandTable.h"
#include "commands/Runner.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

// The descriptors of one run, both ends of each; -1 where the run needs none.
struct ChildStreams {
  int inFile = -1;
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  int master = -1, slave = -1;  // a terminal
};

// False when one of them could not be made.
bool openStreams(const Process& p, const TempDir& work, ChildStreams& s) {
  if (p.in == In::file) {
    const std::string inputPath = work.file(".input");
    WriteFile(inputPath, p.input);
    // Opened here, so that the offset the child leaves in it can be read once it has ended.
    s.inFile = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (s.inFile < 0 || lseek(s.inFile, p.inputOffset, SEEK_SET) != p.inputOffset) return false;
  }
  if (p.in == In::pipe && pipe(s.inPipe) != 0) return false;
  if ((p.out == Out::captured || p.out == Out::pipeClosedEarly) && pipe(s.outPipe) != 0)
    return false;
  if (p.out == Out::terminal) {
    if (openpty(&s.master, &s.slave, nullptr, nullptr, nullptr) != 0) return false;
    termios raw{};
    tcgetattr(s.slave, &raw);
    cfmakeraw(&raw);  // bytes pass as they are: no LF to CR LF on the way out
    tcsetattr(s.slave, TCSANOW, &raw);
  }
  if (pipe(s.errPipe) != 0) return false;
  if (p.out == Out::pipeClosedEarly) {
    close(s.outPipe[0]);
    s.outPipe[0] = -1;
  }
  return true;
}

// In the child: descriptors 0, 1 and 2 as p asks for them, and no others.
void setUpStreams(const Process& p, const ChildStreams& s, const TempDir& work) {
  int in = -1;
  switch (p.in) {
    case In::file:
      in = s.inFile;
      break;
    case In::pipe:
      in = s.inPipe[0];
      close(s.inPipe[1]);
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
      dup2(s.outPipe[1], 1);
      break;
    case Out::full:
      dup2(open("/dev/full", O_WRONLY), 1);
      break;
    case Out::terminal:
      setsid();
      dup2(s.slave, 1);
      break;
    case Out::closed:
      close(1);
      break;
  }
  dup2(s.errPipe[1], 2);
  for (int fd = 3; fd < 256; ++fd) close(fd);
}

// In the child: the signal, the limits, the user and the environment p asks for, then the
// program of argv (made before the fork, so that the child allocates nothing).
[[noreturn]] void startProgram(const Process& p, const std::vector<char*>& argv) {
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
  execv(argv[0], argv.data());
  _exit(127);
}

// Writes p's input and its zero bytes into the pipe `fd` while the child reads it, calls
// p.meanwhile, then closes the pipe.
void feed(const Process& p, int fd, pid_t pid) {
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

}  // namespace

Result run(const Process& p, const TempDir& work) {
  ChildStreams s;
  if (!openStreams(p, work, s)) return {};
  std::vector<std::string> args = {ZELVORA_CLI_PATH};
  args.insert(args.end(), p.args.begin(), p.args.end());
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.file(".").c_str()) != 0) _exit(126);
    setUpStreams(p, s, work);
    startProgram(p, argv);
  }
  if (s.inPipe[0] >= 0) close(s.inPipe[0]);
  if (s.outPipe[1] >= 0) close(s.outPipe[1]);
  if (s.slave >= 0) close(s.slave);
  close(s.errPipe[1]);
  if (p.err == Err::pipeClosedEarly) {
    close(s.errPipe[0]);
    s.errPipe[0] = -1;
  }
  std::thread feeder;
  if (p.in == In::pipe) feeder = std::thread([&, fd = s.inPipe[1]] { feed(p, fd, pid); });
  Result result;
  drain(p.out == Out::terminal ? s.master : s.outPipe[0], result.out, s.errPipe[0], result.err);
  int status = 0;
  waitpid(pid, &status, 0);
  if (feeder.joinable()) feeder.join();
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (s.inFile >= 0) {
    result.inputOffset = lseek(s.inFile, 0, SEEK_CUR);
    close(s.inFile);
  }
  return result;
}

std::vector<std::string> namesIn(const TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir.file(".")))
    found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

std::string transformed(std::string_view name, std::string_view input, std::string keyField,
                        std::string rc4Key) {
  const Command& command = *FindCommand(name);
  CommandEnvironment environment = MakeEnvironment(std::move(rc4Key));
  environment.keyField = std::move(keyField);
  return command.transform(input, environment);
}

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

}  // namespace zelvora
