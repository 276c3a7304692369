#include "app/PaneText.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>

#include "codecs/CodePage.h"

namespace zelvora {

void SetUpPane(QPlainTextEdit& pane) {
  // The pane draws its selection in the inactive colours while it lacks the focus; making those
  // the plain text colours hides the selection until the focus comes back.
  QPalette palette = pane.palette();
  palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                   palette.brush(QPalette::Inactive, QPalette::Base));
  palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                   palette.brush(QPalette::Inactive, QPalette::Text));
  pane.setPalette(palette);
}

std::string ReadPane(const QPlainTextEdit& pane) {
  // The raw text keeps every character as typed (the plain-text form would turn no-break spaces
  // into spaces); blocks are separated by U+2029, and Shift+Enter inserts U+2028.
  const QString raw = pane.document()->toRawText();
  std::u16string units;
  units.reserve(static_cast<std::size_t>(raw.size()) + raw.size() / 16);
  for (const QChar c : raw) {
    const char16_t unit = c.unicode();
    if (unit == u'\u2029' || unit == u'\u2028') {
      units += u"\r\n";
    } else {
      units += unit;
    }
  }
  return Utf16ToCodePage(units);
}

void WritePane(QPlainTextEdit& pane, std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  if (ReadPane(pane) == bytes) return;
  pane.setPlainText(QString::fromStdU16String(CodePageToUtf16(bytes)));
}

}  // namespace zelvora
