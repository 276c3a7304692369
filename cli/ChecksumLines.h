#pragma once

// The lines md5 and crc32 write for a file and read back with --check, in md5sum's forms: the
// command's text, two spaces and the name ("SUM  NAME"), or the tagged line ("MD5 (NAME) = SUM");
// crc32's text is its button's ("CRC32 : 00000000352441C2"), and its tagged line holds the digits
// alone ("CRC32 (NAME) = 00000000352441C2").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "commands/CommandTable.h"

namespace zelvora::cli {

// What a summing row's text is: `prefix`, then `digits` hexadecimal digits.
struct SumForm {
  std::string_view command;
  std::string_view tag;  // the word that begins a tagged line
  std::string_view prefix;
  std::size_t digits;
};

// The form of a row that sums a file (md5, crc32); nullptr for any other row.
const SumForm* SumFormOf(const Command& command);

// The line of the file `name` whose row's text is `sum`. A name with a backslash, a line feed or
// a carriage return is written with them escaped ("\\", "\n", "\r"), and the line begins with a
// backslash; with `zero` the line ends with a zero byte instead of a line feed, and the name is
// written as it is.
std::string SumLine(const SumForm& form, std::string_view sum, std::string_view name, bool tagged,
                    bool zero);

// The name as a report line of --check shows it ("NAME: OK"): as it is, but a name with a line
// feed is escaped as in SumLine.
std::string ReportedName(std::string_view name);

// A file a list names, and the digits it should sum to (as the list has them, either case).
struct ListedFile {
  std::string digits;
  std::string name;
};

// Reads the lines of the lists of one --check, each without its line break. Blanks may stand
// before a line. A line of the two-space form may mark the name with "*" instead of the second
// space (md5sum's mark of a file read as binary: both are read as bytes). A line with one blank
// between the text and the name is read as well; the first line of either form decides which
// one the later lines are in, so that a name that begins with a space or a "*" is never read
// two ways. A name that is not escaped ends at its first zero byte, as it does for the system.
class ListLineReader {
 public:
  explicit ListLineReader(const SumForm& form) : form_(form) {}

  // The file the line names, or nullopt for a line that is none.
  std::optional<ListedFile> read(std::string_view line);

 private:
  enum class Spacing { undecided, twoBlanks, oneBlank };

  std::optional<ListedFile> readTagged(std::string_view rest, bool escaped) const;
  std::optional<ListedFile> readPlain(std::string_view rest, bool escaped);

  const SumForm& form_;
  Spacing spacing_ = Spacing::undecided;
};

}  // namespace zelvora::cli
