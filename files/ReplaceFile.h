#pragma once

// Replacing a file with new bytes so that it holds either its old bytes or all of the new ones,
// for zelvora-cli's -o and the window's "Save As...": the new bytes go into a file of their own in
// the target's folder (an unnamed one where the file system makes them, so that nothing is left
// behind whatever ends the program), which takes the target's place once it is complete.
//
// What the new file keeps of the old one: its owner and group where the caller may give them
// (root may; anyone may keep a group of their own), its mode, the setuid and setgid bits only
// with the owner and group they run as, its access list and its other extended attributes but
// the file capabilities and integrity hashes (which a write in place drops too); an attribute
// the caller may not read or give is named after the commit (lostAttributes). A rename makes a
// new file: other hard links of the old one keep the old bytes, and the times are new ones.
//
// A file that is not a regular one is written in place instead, or refused (SpecialFiles), and
// is opened without waiting: a named pipe that no process reads is refused rather than waited
// for, and a socket is refused. A name of one of the program's own descriptors (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N) is that descriptor, written at its offset as the shell's ">&N"
// writes it.
//
// A symbolic link is followed as the kernel's protected_symlinks rule allows, whether or not the
// system applies it: not a link of another user in a sticky folder that anyone may write to,
// unless that folder is the link owner's. The file a link names is replaced and the link stays;
// a link that names no file yet gets its file made. Each folder on the way is held open and the
// walk goes on from it (files/PathWalk.h), so the rule holds while others swap the folders.

#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

// Why a file cannot be replaced.
class ReplaceError : public std::runtime_error {
 public:
  enum class Kind {
    file,               // the file itself, or the way to it, refused (error())
    folder,             // the folder refused to take the new file (error(), folder())
    accessList,         // the old file's access list could not be given to the new one (error())
    linkOfAnotherUser,  // a link the rule above does not follow
    changed,            // the file was replaced by another while it was opened
    notRegular,         // SpecialFiles::refused, and the file is no regular one
    pipeWithoutReader,  // a named pipe that no process has open for reading
    socket,             // a socket, which no open can write to
  };
  ReplaceError(Kind kind, int error, std::string folder = {});

  Kind kind() const { return kind_; }
  int error() const { return error_; }  // errno, or 0
  // The folder as the caller named it (or, past a link, where the link led).
  const std::string& folder() const { return folder_; }

 private:
  Kind kind_;
  int error_;
  std::string folder_;
};

// The reason in words, to follow the file's name in a message: the system's reason, or "its
// folder FOLDER: reason", the folder's name written by `quoted`.
std::string ReplaceErrorText(const ReplaceError& error, std::string (*quoted)(std::string_view));

// What becomes of a file that is not a regular one (a device, a named pipe) or of a name of one
// of the program's own descriptors.
enum class SpecialFiles {
  writtenInPlace,  // as the shell's ">" writes it (zelvora-cli -o)
  refused,         // Kind::notRegular (the window's "Save As...")
};

// An extended attribute of the old file that the new one does not have, and the errno why.
struct LostAttribute {
  std::string name;
  int error;
};

// One replacement of the file at a path. Not copyable: it owns its descriptors and files.
class FileReplacement {
 public:
  // Opens `path` for replacing: follows its links (as above), checks that the caller may write
  // the file, and makes the new file. Raises ReplaceError.
  explicit FileReplacement(const std::string& path,
                           SpecialFiles specials = SpecialFiles::writtenInPlace);
  // Without commit(): the new file goes and the old one stays as it was.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Where the new bytes are written (see WriteAll).
  int descriptor() const { return written_; }
  // True when the target is no regular file and is written in place.
  bool inPlace() const { return inPlace_; }
  // The new file is complete: it reaches the disk, takes what it keeps of the old one and
  // takes its place. Raises ReplaceError (and the old file stays).
  void commit();
  // After commit(): the old file's attributes the new one could not be given.
  const std::vector<LostAttribute>& lostAttributes() const { return lost_; }

 private:
  // Open the old file of each kind for writing; openExisting is true when it is written in place.
  bool openExisting(SpecialFiles specials);
  void openThroughProcLink(SpecialFiles specials);
  void openOwnDescriptor(int descriptor, SpecialFiles specials);
  void writeInPlace();
  // Closes what is open and removes the new file unless it took the old one's place.
  void release() noexcept;
  void makeNewFile(mode_t mode);
  void keepWhatTheOldFileHad();
  void putInPlace();
  // Links the unnamed new file into the folder under a free temporary name.
  void nameNewFile();
  void forgetTemporaryName();

  int folder_ = -1;   // the target's folder, as it was when opened
  int target_ = -1;   // the old file, or -1 when there is none
  int written_ = -1;  // the new file (or, in place, the target)
  std::string base_;  // the target's name in its folder
  std::string folderName_;
  bool inPlace_ = false;
  bool unnamed_ = false;   // the new file has no name yet
  std::string temporary_;  // its temporary name in the folder, while it has one
  int registered_ = -1;    // the slot of that name for RemoveUnfinishedReplacements
  struct stat old_ {};
  std::vector<LostAttribute> lost_;
};

// Writes all of the bytes; 0, or the errno of the write that failed (EINTR is retried).
int WriteAll(int descriptor, std::string_view bytes);

// Removes the temporary files of every replacement not yet committed, with nothing but system
// calls a signal handler may make: for the handler of a signal that ends the program.
void RemoveUnfinishedReplacements() noexcept;

}  // namespace zelvora
