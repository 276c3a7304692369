#pragma once

// zelvora-cli's input and output: the source (standard input or a file, mapped where it can be),
// the sink (standard output, or a file replaced only once the command is done), and the errors
// of both, each naming its file and the system's reason.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvora::cli {

// An input that could not be read or an output that could not be written; what() is
// "NAME: reason", NAME being the file as the user gave it, "standard input" or "standard output".
class IoError : public std::runtime_error {
 public:
  IoError(const std::string& file, int error);
};

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null the wrong way round (standard
// input for writing, the others for reading), so that no file opened later takes their place and
// reading or writing them fails as it would have.
void GuardStandardDescriptors();

// Writes a whole message line to standard error; a failure there cannot be told anywhere.
void SayOnStandardError(std::string_view line);

// The bytes of one input, read once.
class Source {
 public:
  // Standard input (name "standard input"), or the file at `path` (the name as given). A pipe is
  // widened so that it holds a piece at a time.
  static Source StandardInput();
  static Source File(const std::string& path);  // raises IoError when it cannot be opened
  ~Source();
  Source(Source&& other) noexcept;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  Source& operator=(Source&&) = delete;

  // The whole input mapped into memory, for a regular file that can be mapped; nullopt for any
  // other. A read error of a mapped file ends the program with the message and status 74.
  std::optional<std::string_view> mapped();
  // The whole input: mapped, or read into memory (raises std::bad_alloc when it does not fit).
  std::string_view holdAll();
  // Reads up to `room` further bytes; 0 at the end.
  std::size_t read(char* into, std::size_t room);
  // The mapped bytes before `offset` are not needed again: their pages leave memory.
  void release(std::size_t offset);

 private:
  Source(int descriptor, std::string name, bool owned);

  int descriptor_;
  std::string name_;
  bool owned_;
  bool triedMapping_ = false;
  char* mapping_ = nullptr;
  std::size_t mappedSize_ = 0;
  std::size_t released_ = 0;
  char* held_ = nullptr;  // the bytes read by holdAll, in a mapping of its own that grows
  std::size_t heldSize_ = 0;
  std::size_t heldCapacity_ = 0;
};

// Where the result goes.
class Sink {
 public:
  // Standard output: on a terminal, a result that does not end with a line break gets one.
  static Sink StandardOutput();
  // The file at `path` ("-" is standard output). A regular file (or one yet to be made) is
  // written as a temporary file in the same folder that takes its place at commit(); anything
  // else (a device, a pipe) is written in place. Raises IoError when the file cannot be made.
  static Sink Replacing(const std::string& path);
  ~Sink();  // an uncommitted temporary file is removed
  Sink(Sink&& other) noexcept;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  Sink& operator=(Sink&&) = delete;

  void write(std::string_view bytes);
  // The command is done: the last line break on a terminal, then the file is closed and put in
  // place. Raises IoError when any of it fails.
  void commit();

 private:
  Sink(int descriptor, std::string name, std::string target, std::string temporary);

  int descriptor_;
  std::string name_;       // for messages
  std::string target_;     // the file the temporary file replaces, when there is one
  std::string temporary_;  // empty: written in place
  bool terminal_ = false;
  bool wrote_ = false;
  char last_ = 0;
};

}  // namespace zelvora::cli
