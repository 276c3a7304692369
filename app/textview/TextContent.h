#pragma once

// A whole text of a pane with its line starts, built aside in one pass and then taken by the
// pane in one step: the bytes of the pane code page as the commands read them, every line break
// CR LF. Built from bytes written to a pane, or from a text of the toolkit's (a paste, setText);
// and advice for the large buffers such passes fill. Qt Core only.

#include <QStringView>
#include <QtGlobal>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

struct TextContent {
  std::string text;                      // the bytes, lines joined by CR LF
  std::vector<qsizetype> lineStarts{0};  // 0, then the position after each CR LF
  bool breaksWereCrLf = true;            // every line break of the source was CR LF already
  bool ascii = true;                     // every byte is below 0x80
};

// Bytes written to a pane: those up to the first zero byte, with CR LF, a lone CR and a lone LF
// each made CR LF. Bytes whose breaks are all CR LF become the content's text as they are (the
// string itself: no copy); others are copied, and the pages of a large source are given back to
// the system as the copy is written, so that the two are not held both at once (`bytes` is then
// emptied).
TextContent ContentFromBytes(std::string&& bytes);
// The same for a command's result, which the caller keeps whole when it holds a zero byte:
// without one, the string becomes the content's text as above (`bytes` is emptied) and `zero` is
// npos; with one, the bytes before it are copied into the content, `bytes` stays as it was, and
// `zero` is where the zero byte stands.
TextContent ContentFromResult(std::string& bytes, std::size_t& zero);
// The same into a string of its own.
TextContent ContentFromBytes(std::string_view bytes);
inline TextContent ContentFromBytes(const char* bytes) {
  return ContentFromBytes(std::string_view(bytes));
}

// A text of the toolkit's in the pane code page: a character the code page lacks becomes "?",
// a unit that stands for a byte (CodePage.h) the byte; its line breaks of every kind CR LF.
TextContent ContentFromUtf16(QStringView text);

// The same for a text in UTF-8 (what a paste from another program hands over): its ASCII goes
// straight into the content, the rest through the code-page layer (Utf8TextToCodePage: a byte
// that begins no character becomes "?").
TextContent ContentFromUtf8(std::string_view utf8);

// The line starts of bytes whose line breaks are CR LF: 0, then the position after each.
std::vector<qsizetype> LineStartsOf(std::string_view bytes);

// Advice that a large buffer allocated but not yet written be backed by huge pages where they
// pay off, which spares most of the page faults of its first writing.
void AdviseHugePages(void* data, std::size_t bytes);
// Whether huge pages pay off here: the system gives them on request (transparent huge pages in
// "always" or "madvise" mode) and keeps the memory it has, so a fresh one costs no more than the
// small pages it stands for. Elsewhere large buffers are faulted in by the slices that fill them.
bool HugePagesPayOff();

}  // namespace zelvora
