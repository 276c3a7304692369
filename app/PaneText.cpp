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
  // The pane's LF is converted like any ASCII character, then widened to CR LF in place, from
  // the end, so that no second copy of a large text is made.
  std::string bytes = Utf16ToCodePage(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()), text.size()));
  std::size_t from = bytes.size();
  bytes.resize(bytes.size() + static_cast<std::size_t>(breaks));
  std::size_t to = bytes.size();
  while (to != from) {
    const char c = bytes[--from];
    bytes[--to] = c;
    if (c == '\n') bytes[--to] = '\r';
  }
  return bytes;
}

QString ToPaneCharacters(const QString& text) {
  if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
    return text;
  }
  const std::u16string_view units(reinterpret_cast<const char16_t*>(text.constData()),
                                  static_cast<std::size_t>(text.size()));
  return QString::fromStdU16String(CodePageToUtf16(Utf16ToCodePage(units)));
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
