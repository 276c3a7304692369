#pragma once

// Where a path to a file to be written leads: its links followed one by one, as the kernel
// follows them, each checked against the rule for links in sticky folders (ReplaceFile.h), and
// each folder on the way held open and gone on from, so that a folder checked once cannot be
// swapped for a link before the next part is looked up in it.

#include <string>

namespace zelvora {

// A descriptor that is closed when it goes.
class HeldDescriptor {
 public:
  HeldDescriptor() = default;
  explicit HeldDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~HeldDescriptor();
  HeldDescriptor(HeldDescriptor&& other) noexcept : descriptor_(other.release()) {}
  HeldDescriptor& operator=(HeldDescriptor&& other) noexcept;
  HeldDescriptor(const HeldDescriptor&) = delete;
  HeldDescriptor& operator=(const HeldDescriptor&) = delete;

  int get() const { return descriptor_; }
  explicit operator bool() const { return descriptor_ >= 0; }
  // Hands the descriptor on: it is no longer closed here.
  int release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
  }

 private:
  int descriptor_ = -1;
};

struct PathEnd {
  enum class Kind {
    newFile,        // no file of that name yet
    existing,       // a file (of any type) that is no link
    procLink,       // a link of /proc to what no path names (a pipe, a socket, a terminal of
                    // another process): only the kernel can follow it, from `folder`
    ownDescriptor,  // a name of one of this program's own descriptors (/dev/stdout, /dev/fd/3,
                    // /proc/self/fd/3): `descriptor`
  };
  Kind kind = Kind::newFile;
  HeldDescriptor folder;   // the folder that holds `base` (opened with O_PATH)
  std::string folderName;  // its name for messages: free of links, as the walk went
  std::string base;        // the file's name in the folder
  int descriptor = -1;     // with Kind::ownDescriptor
};

// Walks `path`. A path that names a folder (one that ends in "/", "/." or "/.."), or whose folder
// part names a file that is not a folder, is refused as the shell refuses it: "Is a directory",
// "Not a directory". Raises ReplaceError (ReplaceFile.h).
PathEnd WalkToFile(const std::string& path);

}  // namespace zelvora
