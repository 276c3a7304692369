#pragma once

// The bytes of one input (a file, standard input, a pipe), read once from where it stood, for a
// command's source: zelvora-cli's FILE or standard input and the window's file dropped on a
// command button go through here. A regular file may be mapped into memory instead of read,
// where the caller can take a fault of the mapping (a file cut short while it is read); any
// other input, and a file the caller does not map, is read in pieces.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvora {

// An input that could not be read: the system's errno, or a regular file that ended before the
// size it had when the input began ("changed while being read"). what() is the reason in
// English, as the command line writes it after the file's name.
class SourceReadError : public std::runtime_error {
 public:
  explicit SourceReadError(int error);
  static SourceReadError Changed();

  int error() const { return error_; }  // 0 for a file that changed
  bool changed() const { return error_ == 0; }

 private:
  SourceReadError(int error, const char* reason);
  int error_;
};

class FileSource {
 public:
  // Reads from the descriptor, from where it stands; `owned`: closed at the end. A pipe is
  // widened so that it holds a piece at a time.
  FileSource(int descriptor, bool owned);
  ~FileSource();
  FileSource(FileSource&& other) noexcept;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  FileSource& operator=(FileSource&&) = delete;

  // True for a regular file; its bytes from the offset where the input began to the size it had
  // then (what a read to its end gives when nobody changes it).
  bool regular() const { return regular_; }
  std::size_t bytesAtStart() const { return bytesAtStart_; }

  // The rest of the input, held: with `mayMap`, a regular file mapped into memory from its
  // offset to its end (the offset then stands at the end); else read into memory of its own
  // (raises std::bad_alloc when it does not fit, SourceReadError as read()).
  std::string_view holdAll(bool mayMap);
  // The same for a regular file where the address space has room for its mapping many times
  // over (no limit, or one of four times its size); nullopt for any other input, which is then
  // read in pieces. The bytes are gone through front to back (a check of them, then the
  // transformation) and let go behind (release), so their pages are mapped as they are reached,
  // not all at once: a check that refuses the first piece reads nothing behind it.
  std::optional<std::string_view> mappedWithRoomToSpare();
  // Reads up to `room` further bytes; 0 at the end. Raises SourceReadError.
  std::size_t read(char* into, std::size_t room);
  // The held bytes before `offset` are not needed again: the pages of a mapping leave memory.
  void release(std::size_t offset);

  // Where the file is mapped, once it is: a fault in [start, start + size) is a page the file no
  // longer holds (cut short to below `end` bytes meanwhile) or could not read.
  struct Mapping {
    const char* start = nullptr;
    std::size_t size = 0;
    int descriptor = -1;
    off_t end = 0;
  };
  std::optional<Mapping> mapping() const;

 private:
  // Maps the rest of a regular file; nullopt when it is none, or empty, or cannot be mapped.
  std::optional<std::string_view> mapped(bool onlyWithRoomToSpare, bool piecewise);

  int descriptor_;
  bool owned_;
  bool regular_ = false;
  off_t sizeAtStart_ = 0;
  std::size_t bytesAtStart_ = 0;
  char* mapping_ = nullptr;  // from the page that holds the offset where the input began
  std::size_t mappedSize_ = 0;
  off_t mappedEnd_ = 0;   // the file's size when it was mapped
  std::size_t lead_ = 0;  // the bytes of that page before the offset
  std::size_t released_ = 0;
  char* held_ = nullptr;  // the bytes read by holdAll, in a mapping of its own that grows
  std::size_t heldSize_ = 0;
  std::size_t heldCapacity_ = 0;
};

}  // namespace zelvora
