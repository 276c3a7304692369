#pragma once

// A file's text for a pane, and a pane's text into a file. A file is read as text in a character
// set and becomes the pane's text as a paste of that text would (codecs/TextCharset.h), except
// that a file in the pane code page brings its bytes as they are, as a command's result does; a
// pane is saved as the commands read it, in a character set, with the line breaks chosen. These
// functions run on any thread (the window runs them on its worker, with progress and Cancel),
// only move and convert the text and say in words what went wrong.

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

#include "codecs/TextCharset.h"

namespace zelvora {

class TextPane;

// A number of bytes as the messages write it: 1,073,741,824.
QString ByteCount(std::size_t bytes);

// The largest file a pane takes.
inline constexpr std::size_t kLargestPaneFile = std::size_t{1} << 30;

// How a text is in a file: its character set, as iconv names it, and its line breaks.
struct FileEncoding {
  std::string charset;
  LineBreaks breaks = LineBreaks::crLf;
};

// The file's bytes, with an empty `refusal`. A file that is not a regular file or is larger than
// kLargestPaneFile is refused: `refusal` says why, as the end of a sentence that names the file
// ("it is a folder, not a file"). So is a failed open, read or close, in the system's words.
// Reports its progress as it reads, so a Cancelled from the listener ends it. Throws
// std::bad_alloc when the bytes do not fit in memory.
struct FileForPane {
  std::string bytes;
  QString refusal;  // empty when the bytes are the file's
};
FileForPane ReadFileForPane(const QString& path);

// The file as a pane's new text, in the pane code page, read in `charset` (empty: GuessCharset's
// choice; a UTF-8 file's byte-order mark is no part of its text), with the encoding it was read
// in. A text that holds a zero byte or character is refused as well (a pane ends at its first
// zero byte, so the pane could not show it whole), as are the files ReadFileForPane refuses and
// a character set iconv does not know. Progress and memory as ReadFileForPane.
struct OpenedFile {
  std::string bytes;  // for a PaneWrite
  FileEncoding encoding;
  QString refusal;        // empty when `bytes` are the file's text
  Replacements replaced;  // the file's characters that the pane shows as "?"
};
OpenedFile OpenFileForPane(const QString& path, const std::string& charset);

// What became of a write: `failure` is empty when the bytes are in place, else why they are not,
// in the system's words; `note`, a message for the user when they are in place but the new file
// lacks extended attributes of the one it replaced, each named with why ("... without these
// extended attributes of the file it replaced: user.origin (Permission denied).").
struct FileWrite {
  QString failure;
  QString note;
};

// Writes the bytes to a new file in the folder of `path` that takes its place once complete, so
// that `path` holds either its old bytes or all of the new ones (files/ReplaceFile.h: the links
// it follows, what the new file keeps of the old one). A file that is not a regular one (a named
// pipe, a device) is refused, without waiting on it: "it is not a regular file". Reports its
// progress as it writes; a Cancelled from the listener, up to the moment the new file takes the
// old one's place, removes the new file and passes on, and `path` is as it was. From the first
// write on, a signal that ends the program removes a new file that has a name.
FileWrite WriteFileWhole(const QString& path, std::string_view bytes);

// The pane's text, as the commands read it, written to `path` in the encoding: WriteFileWhole's
// outcome, or a failure that says why not (a character the set cannot write, by its place:
// "EUC-KR has no "똠" (U+B620), at line 2, column 3"). Reads the pane, so it may run on another
// thread only while the pane's text does not change. Progress as WriteFileWhole; throws
// std::bad_alloc when memory runs out, and `path` is as it was.
FileWrite SavePaneToFile(const QString& path, const TextPane& pane, const FileEncoding& encoding);

}  // namespace zelvora
