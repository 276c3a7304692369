#pragma once

// The file dialogs of a pane's "Open File..." and "Save As...". They are the toolkit's own file
// dialog, not the desktop's (which cannot carry choices of the program's), with a row for the
// character set of the file's text and, when saving, one for its line breaks; each offers "Text
// files (*.txt)" beside "All files".

#include <QString>
#include <optional>

#include "app/PaneFiles.h"

class QWidget;

namespace zelvora {

// The object names of the added rows' choices, for tests and assistive tools.
inline constexpr char kCharsetChoice[] = "charsetChoice";
inline constexpr char kLineBreakChoice[] = "lineBreakChoice";

// The file to open and its character set (empty: the one GuessCharset finds), or nullopt when
// the user cancelled. The dialog starts in `folder` (empty: the working folder).
struct FileToOpen {
  QString path;
  std::string charset;
};
std::optional<FileToOpen> AskFileToOpen(QWidget* owner, const QString& folder);

// The file to save to and how to write it, or nullopt when the user cancelled. The dialog
// proposes `suggested` (a path: its folder and its file name) and `proposed`; with "Text files"
// chosen, a name typed without a suffix gets ".txt". Replacing a file is confirmed first.
struct FileToSave {
  QString path;
  FileEncoding encoding;
};
std::optional<FileToSave> AskFileToSave(QWidget* owner, const QString& suggested,
                                        const FileEncoding& proposed);

}  // namespace zelvora
