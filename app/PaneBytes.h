#pragma once

// The pane layer: a pane's text as bytes of the pane code page. The window reads and writes its
// panes only through these functions, so the widget behind a pane can change without touching
// the commands.

#include <QString>
#include <string>
#include <string_view>

#include "app/textview/TextContent.h"
#include "app/textview/TextPane.h"

namespace zelvora {

// The pane's whole text in the pane code page, its lines joined by CR LF; the last line ends
// without them unless the text ends with a line break.
std::string ReadPane(const TextPane& pane);
// The same in a block whose pages the conversion's slices touch first, side by side (a command's
// source, read whole).
ByteBlock ReadPaneBytes(const TextPane& pane);

// The first bytes of the pane's text as ReadPane gives them, at most `bytes` of them (the last
// character may be cut): for a look at the start of a large pane.
std::string ReadPaneStart(const TextPane& pane, std::size_t bytes);

// Replaces the pane's whole text with the bytes up to the first zero byte. CR LF, a lone CR and
// a lone LF each show as one line break (and read back as CR LF). A write whose bytes equal what
// the pane reads back changes nothing: caret, selection and scroll position stay. All or
// nothing: when memory runs out (std::bad_alloc, which passes on) the pane is as it was.
void WritePane(TextPane& pane, std::string_view bytes);
// The same for bytes that are not needed afterwards (a command's result): their memory is given
// back as the text is built, so that the two are not held at once. `bytes` is used up, whether
// the write succeeds or not.
void WritePaneReleasing(TextPane& pane, std::string&& bytes);

// The same write in steps, for a window that builds the new text on another thread: construct
// and finish() on the pane's thread, prepare() between them on any thread while the pane's text
// does not change. finish() returns the old text when the pane's history could not keep it, for
// the caller to free where it likes.
class PaneWrite {
 public:
  explicit PaneWrite(TextPane& pane);
  void prepare(std::string_view bytes);
  void prepare(std::string&& bytes);
  TextContent finish();

 private:
  void take(TextContent content);

  TextPane& pane_;
  TextPane::Write write_;
};

// The text as the pane code page holds it: each character the code page lacks becomes "?", so
// that a pane shows what the commands will read. Text the code page holds comes back unchanged.
QString ToPaneCharacters(QString text);

}  // namespace zelvora
