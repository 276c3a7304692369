// zelvora-cli run as a process: the file of -o, replaced only once the command is done, with
// what it keeps of the old file (owner, access list, links) and what nothing leaves behind.

#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/CliProcess.h"
#include "tests/support/Messages.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace zelvora
