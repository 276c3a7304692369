#include "app/PaneBytes.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "app/textview/Slices.h"
#include "app/textview/TextContent.h"
#include "app/textview/TextPane.h"
#include "codecs/CodePage.h"

namespace zelvora {

namespace {

std::u16string_view unitsOf(QStringView text) {
  return {text.utf16(), static_cast<std::size_t>(text.size())};
}

// Copies bytes whose breaks are LF alone, each LF as CR LF.
void copyWithCrLf(std::string_view bytes, char* out) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t lf = std::min(bytes.find('\n', at), bytes.size());
    std::memcpy(out, bytes.data() + at, lf - at);
    out += lf - at;
    if (lf == bytes.size()) break;
    *out++ = '\r';
    *out++ = '\n';
    at = lf + 1;
  }
}

// The pane's bytes, into storage that `allocate(size)` gives. ASCII is the same in the pane code
// page, so a text of ASCII alone goes straight to bytes; any other is converted in slices side by
// side, each then copied into its place with its LF widened to CR LF.
template <typename Allocate>
void readPaneInto(const TextBuffer& buffer, Allocate allocate) {
  const QString& text = buffer.text();
  const std::vector<qsizetype>& starts = buffer.lineStarts();
  if (MayBeAscii(text, starts) &&
      WriteAsciiWithCrLf(text, starts, allocate(AsciiLengthWithCrLf(text, starts)))) {
    return;
  }
  const qsizetype n = text.size();
  const int slices = SlicesFor(n);
  std::vector<qsizetype> cut(static_cast<std::size_t>(slices) + 1, n);
  for (int s = 0; s < slices; ++s) {
    qsizetype at = n / slices * s;
    if (at > 0 && at < n && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate()) ++at;
    cut[std::size_t(s)] = at;
  }
  std::vector<std::string> converted(static_cast<std::size_t>(slices));
  std::vector<std::exception_ptr> failed(static_cast<std::size_t>(slices));
  RunSlices(slices, [&](int s) {
    const std::size_t k = std::size_t(s);
    try {
      converted[k] =
          Utf16ToCodePage(unitsOf(QStringView(text).sliced(cut[k], cut[k + 1] - cut[k])));
    } catch (...) {
      failed[k] = std::current_exception();
    }
  });
  for (const std::exception_ptr& failure : failed) {
    if (failure) std::rethrow_exception(failure);
  }
  // A break at position p starts the line at p + 1: a slice holds the breaks whose line starts
  // lie in (its start, its end].
  std::vector<std::size_t> offset(static_cast<std::size_t>(slices) + 1, 0);
  for (std::size_t k = 0; k < std::size_t(slices); ++k) {
    const auto first = std::upper_bound(starts.begin(), starts.end(), cut[k]);
    const auto last = std::upper_bound(starts.begin(), starts.end(), cut[k + 1]);
    offset[k + 1] = offset[k] + converted[k].size() + std::size_t(last - first);
  }
  char* const out = allocate(offset.back());
  RunSlices(slices, [&](int s) {
    const std::size_t k = std::size_t(s);
    copyWithCrLf(converted[k], out + offset[k]);
    std::string().swap(converted[k]);
  });
}

}  // namespace

std::string ReadPane(const TextPane& pane) {
  std::string bytes;
  readPaneInto(pane.buffer(), [&](std::size_t size) {
    bytes.assign(size, '\0');
    return bytes.data();
  });
  return bytes;
}

std::string ReadPaneStart(const TextPane& pane, std::size_t bytes) {
  // A character takes at most two bytes and a line break two, so `bytes` units are enough.
  const QString start = pane.text().left(static_cast<qsizetype>(bytes));
  std::string text;
  for (qsizetype from = 0; from < start.size();) {
    qsizetype to = start.indexOf(QLatin1Char('\n'), from);
    if (to < 0) to = start.size();
    text += Utf16ToCodePage(unitsOf(QStringView(start).sliced(from, to - from)));
    if (to < start.size()) text += "\r\n";
    from = to + 1;
  }
  if (text.size() > bytes) text.resize(bytes);
  return text;
}

ByteBlock ReadPaneBytes(const TextPane& pane) {
  ByteBlock block;
  readPaneInto(pane.buffer(), [&](std::size_t size) {
    block = ByteBlock(size);
    return block.data();
  });
  return block;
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
  if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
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
PaneWrite::PaneWrite(TextPane& pane) : pane_(pane), write_(pane.startWrite()) {}

void PaneWrite::prepare(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::optional<TextContent> content = ContentFromAscii(bytes);
  if (!content) content = ContentFromUtf16(QStringView(CodePageToUtf16(bytes)));
  take(std::move(*content));
}

void PaneWrite::prepare(std::string&& bytes) {
  if (const std::size_t zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
  std::optional<TextContent> content = ContentFromAscii(std::move(bytes));
  if (!content) {
    std::u16string units = CodePageToUtf16(bytes);
    std::string().swap(bytes);
    content = ContentFromUtf16(QStringView(units));
  }
  take(std::move(*content));
}

// The pane keeps a line break as one '\n' and reads it back as CR LF, so its text equals the
// bytes exactly when every line break of the bytes was CR LF: only then is an equal text left
// alone.
void PaneWrite::take(TextContent content) {
  const bool keepIfEqual = content.breaksWereCrLf;
  write_.prepare(std::move(content), keepIfEqual);
}

TextContent PaneWrite::finish() {
  return pane_.finishWrite(std::move(write_));
}

void WritePane(TextPane& pane, std::string_view bytes) {
  PaneWrite write(pane);
  write.prepare(bytes);
  write.finish();
}

void WritePaneReleasing(TextPane& pane, std::string&& bytes) {
  PaneWrite write(pane);
  write.prepare(std::move(bytes));
  write.finish();
}

}  // namespace zelvora
