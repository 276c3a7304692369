#pragma once

// The pane layer: a pane's text as bytes of the pane code page. The window reads and writes its
// panes only through these functions, so the widget behind a pane can change without touching
// the commands.

#include <string>
#include <string_view>

class QPlainTextEdit;

namespace zelvora {

// Makes the pane hide its selection while it lacks the focus. (Its other settings are in the
// window description: no line wrap, since the toolkit's wrap is quadratic on an unbroken line;
// both scroll bars; Tab moves the focus on.)
void SetUpPane(QPlainTextEdit& pane);

// The pane's whole text in the pane code page, its lines joined by CR LF; the last line ends
// without them unless the text ends with a line break.
std::string ReadPane(const QPlainTextEdit& pane);

// Replaces the pane's whole text with the bytes up to the first zero byte. CR LF, a lone CR and
// a lone LF each show as one line break (and read back as CR LF). A write whose text equals the
// current text changes nothing: caret, selection and scroll position stay.
void WritePane(QPlainTextEdit& pane, std::string_view bytes);

}  // namespace zelvora
