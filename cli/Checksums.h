#pragma once

// zelvora-cli md5 and crc32 in md5sum's forms: one line a file (cli/ChecksumLines.h), and
// --check, which reads such lines back and tells for each file whether it still matches, as
// md5sum -c does. The files are summed on the pool's threads (codecs/Parallel.h), a few at a
// time, and everything is told in the order the files were given.

#include <string>
#include <vector>

#include "cli/Io.h"
#include "codecs/TextCharset.h"
#include "commands/CommandTable.h"

namespace zelvora::cli {

// True for the rows that sum a file into one line (md5, crc32).
bool SumsFiles(const Command& command);

// What --check tells besides the status, as md5sum's --status, --quiet and --warn set it.
enum class CheckReport {
  normal,  // a line for each file, and warnings that count the failures
  status,  // nothing but the messages of the files and lists that cannot be read
  quiet,   // no line for a file that matched
  warn,    // and a warning for each line that is none
};

struct ChecksumRun {
  const Command& command;          // a row that SumsFiles
  std::vector<std::string> files;  // the FILE operands ("-": standard input); none: standard input
  CommandEnvironment& environment;
  const TextCharset* text = nullptr;  // --text: each file summed is text in this set
  bool check = false;                 // the files hold lines to check, not files to sum
  bool tagged = false;                // the tagged lines, MD5 (NAME) = DIGEST
  bool zero = false;                  // lines end with a zero byte, names as they are
  CheckReport report = CheckReport::normal;
  bool strict = false;         // a line that is none fails the list
  bool ignoreMissing = false;  // a file that does not exist is passed over
};

// Without check: each file's line. The lines are written only once every file has been read: a
// file that cannot be read is named on standard error, nothing is written and the status is 74.
// An empty file is summed as the empty text (the button refuses an empty pane; md5sum does not).
//
// With check: each line of each list (a blank line and one that begins with "#" are skipped)
// names a file and its text; "NAME: OK", "NAME: FAILED" or "NAME: FAILED open or read" is written
// for it as it is checked, and warnings on standard error count the lines that are no such line,
// the files that could not be read and those that did not match. A list is read a line at a
// time: a line longer than 64 KiB is none. Status 0 when every list had a line to check and every
// file matched, 1 otherwise (lines that are no such line alone still give 0 unless strict).
//
// Raises IoError when writing to the sink fails.
int RunChecksums(const ChecksumRun& run, Sink& sink);

}  // namespace zelvora::cli
