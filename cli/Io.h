#pragma once

// zelvora-cli's input and output: the source (standard input or a file, read in pieces, or held
// whole: mapped where it can be), the sink (standard output, or a file replaced only once the
// command is done), and the errors of both, each naming its file and the system's reason.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "commands/Failure.h"
#include "files/ReplaceFile.h"

namespace zelvora::cli {

// An input that could not be read or an output that could not be written; what() is
// "NAME: reason", NAME being the file's name as QuotedName() writes it, "standard input" or
// "standard output".
class IoError : public InputOutputError {
 public:
  IoError(const std::string& name, int error);
  IoError(const std::string& name, std::string_view reason);
};

// A name for a message, written as the standard tools write it: as it is where the shell would
// take it as it is, else in quotes ('a b', "it's"), with each byte that is no printable UTF-8
// character written as the shell's $'\033' outside them, so that no control byte reaches the
// terminal and the message stays UTF-8 whatever the name's bytes.
std::string QuotedName(std::string_view name);
// The same, in quotes even where none are needed ('b'), for a word that a message sets apart.
std::string QuotedWord(std::string_view word);

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null the wrong way round (standard
// input for writing, the others for reading), so that no file opened later takes their place and
// reading or writing them fails as it would have.
void GuardStandardDescriptors();

// Writes a whole message line to standard error; a failure there cannot be told anywhere.
void SayOnStandardError(std::string_view line);

// The bytes of one input, read once from where it stood.
class Source {
 public:
  // Standard input (name "standard input"), or the file at `path`. A pipe is widened so that it
  // holds a piece at a time.
  static Source StandardInput();
  static Source File(const std::string& path);  // raises IoError when it cannot be opened
  ~Source();
  Source(Source&& other) noexcept;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  Source& operator=(Source&&) = delete;

  // The rest of the input, held: a regular file mapped into memory from its offset to its end
  // (the offset then stands at the end), any other input read (raises std::bad_alloc when it
  // does not fit). A mapped file that cannot be read, or that is cut short meanwhile, ends the
  // program with the message and status 74.
  std::string_view holdAll();
  // The same for a regular file where the address space has room for its mapping many times
  // over (no limit, or one of four times its size); nullopt for any other input, which is then
  // read in pieces. The bytes are gone through front to back (a check of them, then the
  // transformation) and let go behind (release), so their pages are mapped as they are reached,
  // not all at once: a check that refuses the first piece reads nothing behind it.
  std::optional<std::string_view> mappedWithRoomToSpare();
  // Reads up to `room` further bytes; 0 at the end. Raises IoError: of the system, or "changed
  // while being read" when a regular file ends before the size it had when the input began.
  std::size_t read(char* into, std::size_t room);
  // The held bytes before `offset` are not needed again: their pages leave memory.
  void release(std::size_t offset);

 private:
  Source(int descriptor, std::string name, bool owned);
  // Maps the rest of a regular file; nullopt when it is none, or empty, or cannot be mapped.
  std::optional<std::string_view> mapped(bool onlyWithRoomToSpare, bool piecewise);

  int descriptor_;
  std::string name_;  // for messages
  bool owned_;
  bool regular_ = false;
  off_t sizeAtStart_ = 0;
  char* mapping_ = nullptr;  // from the page that holds the offset where the input began
  std::size_t mappedSize_ = 0;
  std::size_t lead_ = 0;  // the bytes of that page before the offset
  std::size_t released_ = 0;
  char* held_ = nullptr;  // the bytes read by holdAll, in a mapping of its own that grows
  std::size_t heldSize_ = 0;
  std::size_t heldCapacity_ = 0;
};

// Where the result goes. Writing to a file beyond the file-size limit (ulimit -f) is a write
// error ("File too large"), not the end of the program.
class Sink {
 public:
  // Standard output: on a terminal, a result that does not end with a line break gets one.
  static Sink StandardOutput();
  // The file at `path` ("-" is standard output), replaced only at commit() (files/ReplaceFile.h
  // says what the new file keeps of the old one); a file that is not a regular one (a device, a
  // pipe) is written in place. Raises IoError when the file cannot be replaced. A signal that
  // ends the program removes the new file.
  static Sink Replacing(const std::string& path);
  ~Sink();  // an uncommitted new file is removed
  Sink(Sink&& other) noexcept;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  Sink& operator=(Sink&&) = delete;

  void write(std::string_view bytes);
  // The command is done: the last line break on a terminal, then the file is closed and put in
  // place. Raises IoError when any of it fails.
  void commit();

 private:
  Sink(int descriptor, std::string name);

  int descriptor_;
  std::string name_;  // for messages
  std::unique_ptr<FileReplacement> replacement_;
  bool terminal_ = false;
  bool wrote_ = false;
  char last_ = 0;
};

}  // namespace zelvora::cli
