#include "app/PaneText.h"

#include <QString>
#include <algorithm>

#include "app/textview/TextPane.h"
#include "codecs/CodePage.h"

namespace zelvora {

std::string ReadPane(const TextPane& pane) {
  const QString& text = pane.text();
  const qsizetype breaks = pane.lineCount() - 1;
  // ASCII is the same in the pane code page: a text of ASCII alone goes straight to bytes.
  if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
    std::string bytes(static_cast<std::size_t>(text.size() + breaks), '\0');
    char* out = bytes.data();
    for (const QChar c : text) {
      if (c == u'\n') *out++ = '\r';
      *out++ = static_cast<char>(c.unicode());
    }
    return bytes;
  }
  std::u16string units;
  units.resize(static_cast<std::size_t>(text.size() + breaks));
  char16_t* out = units.data();
  for (const QChar c : text) {
    if (c == u'\n') *out++ = u'\r';
    *out++ = c.unicode();
  }
  return Utf16ToCodePage(units);
}

void WritePane(TextPane& pane, std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char b) { return static_cast<unsigned char>(b) < 0x80; });
  const QString text = ascii ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))
                             : QString::fromStdU16String(CodePageToUtf16(bytes));
  // The pane keeps a line break as one '\n' and reads it back as CR LF, so its text equals the
  // bytes exactly when they hold no lone CR or LF and their lines are the pane's lines.
  bool canonical = true;
  for (std::size_t i = 0; i < bytes.size() && canonical; ++i) {
    if (bytes[i] == '\r')
      canonical = i + 1 < bytes.size() && bytes[i + 1] == '\n', ++i;
    else if (bytes[i] == '\n')
      canonical = false;
  }
  if (canonical)
    pane.setText(text);
  else
    pane.resetText(text);
}

}  // namespace zelvora
