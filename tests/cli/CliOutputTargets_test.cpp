// zelvora-cli run as a process: -o onto what is no plain file name (the caller's own
// descriptors, a name that ends in a folder, a named pipe, a socket), the attributes of the old
// file that cannot be kept, and the walk to the file while another user swaps its folders.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliProcess.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

struct ShellResult {
  int status = -1;
  std::string err;
};

// Runs a shell script in the folder `work`, as a user types it: $Z names zelvora-cli, "in" holds
// Hello. Its standard output goes nowhere, its standard error is returned.
ShellResult shell(const std::string& script, const TempDir& work) {
  WriteFile(work.file("in"), "Hello");
  const TempDir streams;
  const std::string full =
      "cd '" + work.file(".") + "' && Z='" + std::string(ZELVORA_CLI_PATH) + "' && " + script;
  const ChildResult child =
      RunProgram({"/bin/sh", "-c", full}, "/dev/null", "/dev/null", streams.file("err"));
  return {child.status, ReadFile(streams.file("err"))};
}

// ---------------------------------------------------------------------------------------------
// A name of the caller's own descriptor is that descriptor, at its offset, as a redirection
// writes it ("SGVsbG8=" is Hello in Base64).

TEST(CommandLine, OutputToTheCallersOwnDescriptorWritesAtItsOffset) {
  struct Case {
    const char* name;
    std::string script;
    std::string file, expected;
  };
  const Case cases[] = {
      {"/dev/stdout between two lines",
       "{ echo header; $Z base64-encode in -o /dev/stdout; echo; echo footer; } > out", "out",
       "header\nSGVsbG8=\nfooter\n"},
      {"/dev/stdout appending to a log",
       "echo earlier > log; $Z base64-encode in -o /dev/stdout >> log", "log", "earlier\nSGVsbG8="},
      {"/proc/self/fd/1", "{ echo header; $Z base64-encode in -o /proc/self/fd/1; } > out", "out",
       "header\nSGVsbG8="},
      {"/dev/fd/3 of a file the caller opened",
       "{ echo header >&3; $Z base64-encode in -o /dev/fd/3; echo >&3 footer; } 3> out", "out",
       "header\nSGVsbG8=footer\n"},
      // A file deleted while open: /proc names it by its old name with " (deleted)".
      {"/dev/fd/3 of a deleted file",
       "exec 3<> gone; rm gone; $Z base64-encode in -o /dev/fd/3 && cat /dev/fd/3 > seen; ls > "
       "names",
       "seen", "SGVsbG8="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    const ShellResult r = shell(c.script, work);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(work.file(c.file)), c.expected);
    if (fs::exists(work.file("names"))) {
      EXPECT_EQ(ReadFile(work.file("names")), "in\nnames\nseen\n");
    }
  }

  // A descriptor open only for reading is refused as the shell refuses a write to it, and its
  // file stays.
  TempDir work;
  const ShellResult r = shell("$Z base64-encode in -o /dev/stdin < in", work);
  EXPECT_EQ(r.status, 74);
  EXPECT_EQ(r.err, "zelvora-cli: /dev/stdin: Bad file descriptor\n");
  EXPECT_EQ(ReadFile(work.file("in")), "Hello");
}

// A name that ends in a folder ("/", "/.", "/..") or whose folder part is a file is refused with
// the reason the system gives the shell's ">" for it, and the file is left as it was.
TEST(CommandLine, ANameThatEndsInAFolderIsRefusedAsTheShellRefusesIt) {
  const char* names[] = {"f/.",  "f/",    "f/..", "f/./x",  "d/.",  "d/",
                         "d/..", "new/.", "new/", "link/.", "link/"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    TempDir work;
    WriteFile(work.file("f"), "kept");
    fs::create_directory(work.file("d"));
    fs::create_symlink("f", work.file("link"));
    // What the shell's ">" meets: the open of the name to write and make it.
    const int opened = open(work.file(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_LT(opened, 0) << "the name is not one the shell refuses";
    const std::string reason = std::strerror(errno);
    const Result r = run({{"base64-encode", "-o", name}, "Hello"}, work);
    EXPECT_EQ(r.status, 74);
    EXPECT_EQ(r.err, "zelvora-cli: " + std::string(name) + ": " + reason + "\n");
    EXPECT_EQ(ReadFile(work.file("f")), "kept");
    EXPECT_TRUE(fs::is_empty(work.file("d")));
  }
}

// ---------------------------------------------------------------------------------------------
// A named pipe, a socket, a device: opened without waiting, written as the shell's ">" writes
// it where something takes the bytes, refused with its reason where nothing can.

TEST(CommandLine, SpecialFilesAreWrittenOrRefusedWithoutWaiting) {
  TempDir work;
  ASSERT_EQ(mkfifo(work.file("pipe").c_str(), 0600), 0);
  // With no reader: refused at once (timeout ends a program that waits for one, status 124).
  const ShellResult unread = shell("timeout 60 $Z base64-encode in -o pipe", work);
  EXPECT_EQ(unread.status, 74);
  EXPECT_EQ(unread.err, "zelvora-cli: pipe: no process reads from this named pipe\n");

  // With a reader: written to it. The reader is open before the program starts (opened without
  // waiting for a writer) and reads what the program left in the pipe once it has ended.
  const int reader = open(work.file("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const ShellResult written = shell("$Z base64-encode in -o pipe", work);
  EXPECT_EQ(written.status, 0) << written.err;
  char buffer[64];
  const ssize_t got = ::read(reader, buffer, sizeof buffer);
  close(reader);
  EXPECT_EQ(std::string(buffer, std::size_t(std::max<ssize_t>(got, 0))), "SGVsbG8=");

  // A socket takes no file's bytes.
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = work.file("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const ShellResult refused = shell("$Z base64-encode in -o socket", work);
  close(socket);
  EXPECT_EQ(refused.status, 74);
  EXPECT_EQ(refused.err, "zelvora-cli: socket: it is a socket, not a file\n");

  // A device: written in place, as before.
  const ShellResult discarded = shell("$Z base64-encode in -o /dev/null", work);
  EXPECT_EQ(discarded.status, 0) << discarded.err;
}

// ---------------------------------------------------------------------------------------------
// An extended attribute the caller may not read (a user's attribute of a file its owner may
// write but not read) cannot be kept: it is named on standard error, and the result is written.

TEST(CommandLine, AnAttributeThatCannotBeKeptIsNamed) {
  const auto nobody = Nobody();
  if (geteuid() == 0 && !nobody)
    GTEST_SKIP() << "as root, needs a user nobody who may run zelvora-cli";
  TempDir work;
  chmod(work.file(".").c_str(), 0777);
  const std::string out = work.file("wo");
  WriteFile(out, "earlier result");
  if (setxattr(out.c_str(), "user.x", "1", 1, 0) != 0 ||
      setxattr(out.c_str(), "user.y", "2", 1, 0) != 0)
    GTEST_SKIP() << "the file system here keeps no user attributes";
  Process p{{"base64-encode", "-o", "wo"}, "Hello"};
  if (geteuid() == 0) {
    p.user = nobody;  // root may read any file
    ASSERT_EQ(chown(out.c_str(), nobody->uid, nobody->gid), 0);
  }
  ASSERT_EQ(chmod(out.c_str(), 0200), 0);
  const Result r = run(p, work);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "zelvora-cli: wo: its extended attribute 'user.x' was not kept: Permission denied\n"
            "zelvora-cli: wo: its extended attribute 'user.y' was not kept: Permission denied\n");
  chmod(out.c_str(), 0600);
  EXPECT_EQ(ReadFile(out), "SGVsbG8=");
}

// ---------------------------------------------------------------------------------------------
// The folders on the way to the file are checked and gone on from one by one: a folder of
// nobody's in a sticky folder that anyone may write to, swapped over and over with nobody's
// link to root's private folder while root writes into it, is either the folder (written) or the
// link (refused), never root's private folder.

TEST(CommandLine, AFolderSwappedForALinkMeanwhileIsNeverFollowed) {
  const auto nobody = Nobody();
  if (geteuid() != 0 || !nobody)
    GTEST_SKIP() << "needs root, and a user nobody who may run zelvora-cli";
  TempDir work;
  chmod(work.file(".").c_str(), 0755);
  fs::create_directory(work.file("private"));
  chmod(work.file("private").c_str(), 0700);
  fs::create_directory(work.file("pub"));
  chmod(work.file("pub").c_str(), 01777);
  fs::create_directory(work.file("pub/dir"));
  ASSERT_EQ(chown(work.file("pub/dir").c_str(), nobody->uid, nobody->gid), 0);
  ASSERT_EQ(symlink(work.file("private").c_str(), work.file("pub/link").c_str()), 0);
  ASSERT_EQ(lchown(work.file("pub/link").c_str(), nobody->uid, nobody->gid), 0);
  const std::string dir = work.file("pub/dir"), link = work.file("pub/link");
  if (renameat2(AT_FDCWD, dir.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) != 0)
    GTEST_SKIP() << "the file system here swaps no names: " << std::strerror(errno);

  std::fflush(nullptr);
  const pid_t swapper = fork();
  if (swapper == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(nobody->gid) != 0 || setuid(nobody->uid) != 0)
      _exit(1);
    for (;;) renameat2(AT_FDCWD, dir.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
  }
  ASSERT_GT(swapper, 0);
  for (int attempt = 0; attempt < 300 && !fs::exists(work.file("private/out")); ++attempt) {
    SCOPED_TRACE(attempt);
    const Result r = run({{"base64-encode", "-o", "pub/dir/out"}, "Hello"}, work);
    if (r.status != 0) {
      EXPECT_EQ(r.status, 74);
      EXPECT_EQ(r.err,
                "zelvora-cli: pub/dir/out: Permission denied (a link of another user in a "
                "sticky folder that anyone may write to is not followed)\n");
    }
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  EXPECT_FALSE(fs::exists(work.file("private/out")));
}

}  // namespace
}  // namespace zelvora
