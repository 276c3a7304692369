#pragma once

// A file's bytes for a pane, and a pane's bytes into a file. The window opens a file into a pane
// as a command writes its result (WritePane) and saves a pane as the commands read it
// (ReadPane); these functions only move the bytes and say in words what went wrong.

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora {

// A number of bytes as the messages write it: 1,073,741,824.
QString ByteCount(std::size_t bytes);

// The largest file a pane takes.
inline constexpr std::size_t kLargestPaneFile = std::size_t{1} << 30;

// The file's bytes, with an empty `refusal`. A file that is not a regular file, is
// larger than kLargestPaneFile or holds a zero byte (a pane ends at its first zero byte, so the
// pane could not show it whole) is refused: `refusal` says why, as the end of a sentence that
// names the file ("it holds a zero byte at offset 12"). So is a failed open, read or close, in
// the system's words. Throws std::bad_alloc when the bytes do not fit in memory.
struct FileForPane {
  std::string bytes;
  QString refusal;  // empty when the bytes are the file's
};
FileForPane ReadFileForPane(const QString& path);

// Writes the bytes to a new file in the folder of `path` that takes its place once complete, so
// that `path` holds either its old bytes or all of the new ones (files/ReplaceFile.h: the links
// it follows, what the new file keeps of the old one). Returns an empty text when the bytes are
// in place, or why they are not, in the system's words.
QString WriteFileWhole(const QString& path, std::string_view bytes);

}  // namespace zelvora
