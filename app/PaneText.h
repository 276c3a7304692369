#pragma once

// The pane layer: a pane's text as bytes of the pane code page. The window reads and writes its
// panes only through these functions, so the widget behind a pane can change without touching
// the commands.

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "app/textview/TextContent.h"
#include "app/textview/TextPane.h"

namespace zelvora {

// The pane's whole text in the pane code page, its lines joined by CR LF; the last line ends
// without them unless the text ends with a line break.
std::string ReadPane(const TextPane& pane);

// A pane's text held aside as it stands, shared with the pane rather than copied (its line starts
// are copied), so that its bytes can be made on a worker thread while the window waits: ReadPane
// is ReadPane(SnapshotPane(pane)).
struct PaneSnapshot {
  QString text;
  std::vector<qsizetype> lineStarts;
};
PaneSnapshot SnapshotPane(const TextPane& pane);
std::string ReadPane(const PaneSnapshot& snapshot);

// Replaces the pane's whole text with the bytes up to the first zero byte. CR LF, a lone CR and
// a lone LF each show as one line break (and read back as CR LF). A write whose bytes equal what
// the pane reads back changes nothing: caret, selection and scroll position stay. All or
// nothing: when memory runs out (std::bad_alloc, which passes on) the pane is as it was.
void WritePane(TextPane& pane, std::string_view bytes);

// The same write in two steps, so that the text can be built on a worker thread (Qt Core only)
// and handed to the pane on the GUI thread: WritePane is WritePaneContent(pane,
// PaneContent(bytes)). Throws std::bad_alloc when memory runs out; the pane is as it was.
TextContent PaneContent(std::string_view bytes);
void WritePaneContent(TextPane& pane, TextContent content);
// The same for a text measured aside too (TextPane::MeasuredContent), which a large text needs
// so that the GUI thread makes no pass over it.
void WritePaneContent(TextPane& pane, TextPane::MeasuredContent content);

// The text as the pane code page holds it: each character the code page lacks becomes "?", so
// that a pane shows what the commands will read. Text the code page holds comes back unchanged.
QString ToPaneCharacters(const QString& text);

}  // namespace zelvora
