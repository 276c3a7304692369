#pragma once

// zelvora-cli md5 and crc32 over several files: one line a file, in md5sum's form for md5 (so
// that md5sum -c reads it) and in a form of its own for crc32, and --check, which reads such
// lines back and tells for each file whether it still matches, as md5sum -c does.

#include <string>
#include <vector>

#include "cli/Io.h"
#include "codecs/TextCharset.h"
#include "commands/CommandTable.h"

namespace zelvora::cli {

// True for the rows that sum a file into one line (md5, crc32).
bool SumsFiles(const Command& command);

struct ChecksumRun {
  const Command& command;          // a row that SumsFiles
  std::vector<std::string> files;  // the FILE operands ("-": standard input); none: standard input
  bool check = false;              // the files hold lines to check, not files to sum
  const TextCharset* text = nullptr;  // --text: each file summed is text in this set
  CommandEnvironment& environment;
};

// Without check: the row's text of each file, two spaces and the file's name, one line a file.
// A name with a backslash, a line feed or a carriage return is written with those escaped
// ("\\", "\n", "\r") and the line begins with a backslash. The lines are written only once every
// file has been read: a file that cannot be read is named on standard error, nothing is written
// and the status is 74. An empty file is summed as the empty text (the button refuses an empty
// pane; md5sum does not).
//
// With check: each line of each list (a blank line and one that begins with "#" are skipped)
// names a file and its text; "NAME: OK", "NAME: FAILED" or "NAME: FAILED open or read" is written
// for it, and warnings on standard error count the lines that are no such line, the files that
// could not be read and those that did not match. Status 0 when every file matched, 1 otherwise
// (lines that are no such line alone still give 0, as md5sum -c gives).
//
// Raises IoError when writing to the sink fails.
int RunChecksums(const ChecksumRun& run, Sink& sink);

}  // namespace zelvora::cli
