#include "app/PaneText.h"

#include <QString>
#include <algorithm>
#include <optional>

#include "app/textview/TextContent.h"
#include "app/textview/TextPane.h"
#include "codecs/CodePage.h"

namespace zelvora {

namespace {

std::string textAsBytes(const QString& text, const std::vector<qsizetype>& lineStarts) {
  // ASCII is the same in the pane code page: a text of ASCII alone goes straight to bytes.
  if (std::optional<std::string> ascii = AsciiWithCrLf(text, lineStarts)) return std::move(*ascii);
  // The pane's LF is converted like any ASCII character, then widened to CR LF in place, from
  // the end, so that no second copy of a large text is made.
  std::string bytes = Utf16ToCodePage(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()), text.size()));
  std::size_t from = bytes.size();
  bytes.resize(bytes.size() + (lineStarts.size() - 1));
  std::size_t to = bytes.size();
  while (to != from) {
    const char c = bytes[--from];
    bytes[--to] = c;
    if (c == '\n') bytes[--to] = '\r';
  }
  return bytes;
}

}  // namespace

std::string ReadPane(const TextPane& pane) {
  return textAsBytes(pane.buffer().text(), pane.buffer().lineStarts());
}

PaneSnapshot SnapshotPane(const TextPane& pane) {
  return {pane.buffer().text(), pane.buffer().lineStarts()};
}

std::string ReadPane(const PaneSnapshot& snapshot) {
  return textAsBytes(snapshot.text, snapshot.lineStarts);
}

QString ToPaneCharacters(const QString& text) {
  if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
    return text;
  }
  const std::u16string_view units(reinterpret_cast<const char16_t*>(text.constData()),
                                  static_cast<std::size_t>(text.size()));
  return QString::fromStdU16String(CodePageToUtf16(Utf16ToCodePage(units)));
}

// The new text is built aside in full, line index included, before the pane takes it: a write
// that runs out of memory leaves the pane as it was.
void WritePane(TextPane& pane, std::string_view bytes) {
  WritePaneContent(pane, PaneContent(bytes));
}

TextContent PaneContent(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  if (std::optional<TextContent> content = ContentFromAscii(bytes)) return std::move(*content);
  return ContentFromUtf16(QStringView(CodePageToUtf16(bytes)));
}

void WritePaneContent(TextPane& pane, TextContent content) {
  // The pane keeps a line break as one '\n' and reads it back as CR LF, so its text equals the
  // bytes exactly when every line break of the bytes was CR LF.
  if (content.breaksWereCrLf)
    pane.setContent(std::move(content));
  else
    pane.resetContent(std::move(content));
}

void WritePaneContent(TextPane& pane, TextPane::MeasuredContent content) {
  if (content.content.breaksWereCrLf)
    pane.setContent(std::move(content));
  else
    pane.resetContent(std::move(content));
}

}  // namespace zelvora
