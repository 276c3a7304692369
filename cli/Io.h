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
#include "commands/QuotedName.h"
#include "files/FileSource.h"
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

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null the wrong way round (standard
// input for writing, the others for reading), so that no file opened later takes their place and
// reading or writing them fails as it would have.
void GuardStandardDescriptors();

// Writes a whole message line to standard error; a failure there cannot be told anywhere.
void SayOnStandardError(std::string_view line);

// The bytes of one input, read once from where it stood (files/FileSource.h), with the errors
// of reading it told as IoError, naming the input.
class Source {
 public:
  // Standard input (name "standard input"), or the file at `path`.
  static Source StandardInput();
  static Source File(const std::string& path);  // raises IoError when it cannot be opened
  ~Source();
  Source(Source&& other) noexcept = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  Source& operator=(Source&&) = delete;

  // As FileSource::holdAll, mapped where it can be; a mapped file that cannot be read, or that
  // is cut short meanwhile, ends the program with the message and status 74.
  std::string_view holdAll();
  // As FileSource::mappedWithRoomToSpare, with the same ending for a mapped file.
  std::optional<std::string_view> mappedWithRoomToSpare();
  // As FileSource::read; raises IoError.
  std::size_t read(char* into, std::size_t room);
  void release(std::size_t offset) { file_.release(offset); }

 private:
  Source(int descriptor, std::string name, bool owned);
  // A mapping made: its faults end the program with the message.
  void guardMapping();

  FileSource file_;
  std::string name_;  // for messages
};

// Where the result goes. Writing to a file beyond the file-size limit (ulimit -f) is a write
// error ("File too large"), not the end of the program.
class Sink {
 public:
  // Standard output: on a terminal, a result that does not end with a line break gets one.
  static Sink StandardOutput();
  // The file at `path` ("-" is standard output), replaced only at commit() (files/ReplaceFile.h
  // says what the new file keeps of the old one); a file that is not a regular one (a device, a
  // named pipe that a process reads) and a name of one of the program's descriptors
  // (/dev/stdout) are written in place. Raises IoError when the file cannot be replaced. A
  // signal that ends the program removes the new file.
  static Sink Replacing(const std::string& path);
  ~Sink();  // an uncommitted new file is removed
  Sink(Sink&& other) noexcept;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  Sink& operator=(Sink&&) = delete;

  void write(std::string_view bytes);
  // The command is done: the last line break on a terminal, then the file is closed and put in
  // place; an extended attribute of the old file that the new one could not be given is named
  // on standard error. Raises IoError when any of it fails.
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
