#include "files/PathWalk.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "files/ReplaceFile.h"

namespace zelvora {
namespace {

using Kind = ReplaceError::Kind;

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMostLinks = 40;

// The parts of a path, "." left out but as the last part of one that ends in "/" or "/.", where
// it stands for the folder itself.
std::vector<std::string> partsOf(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  bool endsInFolder = false;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    endsInFolder = part.empty() || part == ".";
    if (!endsInFolder) parts.emplace_back(part);
    at = end + 1;
  }
  if (endsInFolder && !path.empty()) parts.emplace_back(".");
  return parts;
}

// The names below are free of links, so ".." may be taken by its letters.
std::string childOf(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  if (folder == "/") return "/" + name;
  return folder + "/" + name;
}

std::string parentOf(const std::string& folder) {
  if (folder == "/") return folder;
  if (folder == ".") return "..";
  const std::size_t slash = folder.rfind('/');
  if (folder.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "..") == 0) {
    return folder + "/..";
  }
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return folder.substr(0, slash);
}

// The kernel's protected_symlinks rule: a link in a sticky folder that anyone may write to is
// followed only by its owner, or where the folder is the link owner's.
bool followsLink(const struct stat& link, const struct stat& folder) {
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// The text of the link open (O_PATH, not followed) on `link`.
std::string linkText(int link) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t length = readlinkat(link, "", text.data(), text.size());
    if (length < 0) throw ReplaceError(Kind::file, errno);
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      return text;
    }
    text.resize(2 * text.size());
  }
}

HeldDescriptor openFolder(int at, const char* name) {
  HeldDescriptor folder(openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) throw ReplaceError(Kind::file, errno);
  return folder;
}

bool onProc(int folder) {
  struct statfs system {};
  return fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// True for the folder of this program's descriptors on /proc (also as one of its threads sees
// it).
bool isOwnDescriptorFolder(int folder) {
  struct stat here {};
  if (fstat(folder, &here) != 0) return false;
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat status {};
    if (stat(own, &status) == 0 && status.st_dev == here.st_dev && status.st_ino == here.st_ino)
      return true;
  }
  return false;
}

// The descriptor a name of the folder of descriptors stands for, or -1.
int descriptorNamed(const std::string& name) {
  if (name.empty() || name.size() > 9 ||
      !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  return std::stoi(name);
}

struct Walk {
  HeldDescriptor folder;
  std::string folderName;
  std::vector<std::string> rest;  // the next part last
  int links = 0;

  void take(std::string_view path) {
    std::vector<std::string> parts = partsOf(path);
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
  }
  void startAt(const std::string& name) {
    folder = openFolder(AT_FDCWD, name.c_str());
    folderName = name;
  }

  // The link open on `link`, named `part` in the folder: followed, or what it ends in when it is
  // the last part and names no path the walk can go on with.
  bool followLink(const std::string& part, HeldDescriptor link, const struct stat& status,
                  PathEnd& end) {
    if (++links > kMostLinks) throw ReplaceError(Kind::file, ELOOP);
    struct stat holder {};
    if (fstat(folder.get(), &holder) != 0) throw ReplaceError(Kind::file, errno);
    if (!followsLink(status, holder)) throw ReplaceError(Kind::linkOfAnotherUser, EACCES);
    if (rest.empty() && onProc(folder.get())) {
      if (const int descriptor = descriptorNamed(part);
          descriptor >= 0 && isOwnDescriptorFolder(folder.get())) {
        end.kind = PathEnd::Kind::ownDescriptor;
        end.descriptor = descriptor;
        return true;
      }
      // What the kernel finds there: a link of /proc names a pipe or a socket by no path, and a
      // file deleted meanwhile by its old path with " (deleted)".
      struct stat target {};
      const bool found = fstatat(folder.get(), part.c_str(), &target, 0) == 0;
      if (!found && errno != ENOENT) throw ReplaceError(Kind::file, errno);
      if (found) {
        if (!S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
          end.kind = PathEnd::Kind::procLink;
          return true;
        }
        if (S_ISREG(target.st_mode) && target.st_nlink == 0) throw ReplaceError(Kind::file, ENOENT);
      }
    }
    const std::string text = linkText(link.get());
    if (text.starts_with('/')) startAt("/");
    take(text);
    return false;
  }

  PathEnd walk() {
    PathEnd end;
    while (!rest.empty()) {
      const std::string part = std::move(rest.back());
      rest.pop_back();
      if (part == "..") {
        folder = openFolder(folder.get(), "..");
        folderName = parentOf(folderName);
        continue;
      }
      if (part == ".") {
        if (rest.empty()) break;
        continue;
      }
      HeldDescriptor item(openat(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      struct stat status {};
      if (!item) {
        if (errno != ENOENT || !rest.empty()) throw ReplaceError(Kind::file, errno);
        end.kind = PathEnd::Kind::newFile;
      } else if (fstat(item.get(), &status) != 0) {
        throw ReplaceError(Kind::file, errno);
      } else if (S_ISLNK(status.st_mode)) {
        if (!followLink(part, std::move(item), status, end)) continue;
      } else if (!rest.empty()) {
        if (!S_ISDIR(status.st_mode)) throw ReplaceError(Kind::file, ENOTDIR);
        folder = std::move(item);
        folderName = childOf(folderName, part);
        continue;
      } else {
        end.kind = PathEnd::Kind::existing;
      }
      end.folder = std::move(folder);
      end.folderName = std::move(folderName);
      end.base = part;
      return end;
    }
    throw ReplaceError(Kind::file, EISDIR);  // the path ends in a folder ("/", "..", "d/.")
  }
};

}  // namespace

HeldDescriptor::~HeldDescriptor() {
  if (descriptor_ >= 0) close(descriptor_);
}

HeldDescriptor& HeldDescriptor::operator=(HeldDescriptor&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = other.release();
  }
  return *this;
}

PathEnd WalkToFile(const std::string& path) {
  if (path.empty()) throw ReplaceError(Kind::file, ENOENT);
  Walk walk;
  walk.startAt(path.starts_with('/') ? "/" : ".");
  walk.take(path);
  // As the shell's ">": a last part followed by "/" is a folder's name, whatever is there, once
  // the way to it is found: "Is a directory".
  std::vector<std::string>& parts = walk.rest;
  if (path.back() == '/' && parts.size() >= 2 && parts[1] != "." && parts[1] != "..")
    parts.erase(parts.begin() + 1);
  return walk.walk();
}

}  // namespace zelvora
