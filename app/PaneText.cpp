#include "app/PaneText.h"

#include <QString>
#include <algorithm>
#include <optional>

#include "app/textview/TextContent.h"
#include "app/textview/TextPane.h"
#include "codecs/CodePage.h"

namespace zelvora {

std::string ReadPane(const TextPane& pane) {
  const TextBuffer& buffer = pane.buffer();
  // ASCII is the same in the pane code page: a text of ASCII alone goes straight to bytes.
  if (std::optional<std::string> ascii = AsciiWithCrLf(buffer.text(), buffer.lineStarts()))
    return std::move(*ascii);
  // The pane's LF is converted like any ASCII character, then widened to CR LF in place, from
  // the end, so that no second copy of a large text is made.
  const QString& text = buffer.text();
  std::string bytes = Utf16ToCodePage(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()), text.size()));
  std::size_t from = bytes.size();
  bytes.resize(bytes.size() + static_cast<std::size_t>(buffer.lineCount() - 1));
  std::size_t to = bytes.size();
  while (to != from) {
    const char c = bytes[--from];
    bytes[--to] = c;
    if (c == '\n') bytes[--to] = '\r';
  }
  return bytes;
}

namespace {

// The private-use units that stand for bytes the code page cannot read (CodePage.h): one of them
// and the character after it may read back as one character.
bool standsForAByte(char16_t unit) {
  return unit >= 0xF780 && unit <= 0xF7FF;
}

}  // namespace

// A block at a time, cut where no character can join the next, so that a large text the code page
// holds is kept as it is instead of being converted whole twice.
QString ToPaneCharacters(QString text) {
  if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
    return text;
  }
  constexpr qsizetype kBlock = qsizetype(1) << 16;
  const auto* units = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype n = text.size();
  QString changed;
  bool differs = false;
  for (qsizetype from = 0; from < n;) {
    qsizetype to = std::min(n, from + kBlock);
    while (to < n && (standsForAByte(units[to - 1]) || QChar::isHighSurrogate(units[to - 1]))) {
      ++to;
    }
    const std::u16string_view block(units + from, static_cast<std::size_t>(to - from));
    const std::u16string back = CodePageToUtf16(Utf16ToCodePage(block));
    if (!differs && back != block) {
      differs = true;
      changed.reserve(n);
      changed.append(QStringView(units, from));
    }
    if (differs) changed.append(QStringView(back));
    from = to;
  }
  return differs ? changed : text;
}

// The new text is built aside in full, line index included, before the pane takes it: a write
// that runs out of memory leaves the pane as it was.
void WritePane(TextPane& pane, std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::optional<TextContent> content = ContentFromAscii(bytes);
  if (!content) content = ContentFromUtf16(QStringView(CodePageToUtf16(bytes)));
  // The pane keeps a line break as one '\n' and reads it back as CR LF, so its text equals the
  // bytes exactly when every line break of the bytes was CR LF.
  if (content->breaksWereCrLf)
    pane.setContent(std::move(*content));
  else
    pane.resetContent(std::move(*content));
}

}  // namespace zelvora
