#pragma once

// A whole text of a pane with its line starts, built aside in one pass and then taken by the
// pane in one step; the passes between such a text and bytes for the texts that are ASCII alone
// (every result of an encoding is); and the allocation of the large strings they fill. Qt Core
// only.

#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

struct TextContent {
  QString text;                          // lines separated by '\n'
  std::vector<qsizetype> lineStarts{0};  // 0, then the position after each '\n'
  bool breaksWereCrLf = true;            // every line break of the source was CR LF
};

// The text with CR LF, a lone CR and a lone LF each made one '\n'. A text without CR is shared,
// not copied; one with CR is changed where it lies when the string is not shared.
TextContent ContentFromUtf16(QString text);
// The same, always into a new string.
TextContent ContentFromUtf16(QStringView text);

// The line starts of a text whose breaks are '\n' alone: 0, then the position after each '\n'.
std::vector<qsizetype> LineStartsOf(QStringView text);

// The bytes as a text when every byte is below 0x80: each byte is the character of its value,
// and line breaks become '\n' as above. nullopt at the first byte of 0x80 or above. A zero byte
// is a character like any other here.
std::optional<TextContent> ContentFromAscii(std::string_view bytes);

// The text as bytes, each '\n' written as CR LF, when every character is below 0x80; nullopt
// otherwise. `lineStarts` are the text's line starts, which tell where the breaks are.
std::optional<std::string> AsciiWithCrLf(QStringView text,
                                         const std::vector<qsizetype>& lineStarts);

// A string of `length` units, not yet written; a large one is backed by huge pages where the
// system offers them, which spares most of the page faults of its first writing.
QString UninitializedString(qsizetype length);
// The same advice for a buffer that has been allocated but not yet written.
void AdviseHugePages(void* data, std::size_t bytes);

}  // namespace zelvora
