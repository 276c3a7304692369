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
  bool ascii = false;                    // known to hold ASCII alone (made from ASCII bytes)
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
// The same for bytes that are no longer needed once read: the pages of a large string are
// given back to the system as the text is written, so that its memory and the text's are not
// held both at once (and the text's pages are those just given back). When a text comes back,
// `bytes` is emptied; on nullopt it is as it was.
std::optional<TextContent> ContentFromAscii(std::string&& bytes);

// The text as bytes, each '\n' written as CR LF, when every character is below 0x80; nullopt
// otherwise. `lineStarts` are the text's line starts, which tell where the breaks are.
std::optional<std::string> AsciiWithCrLf(QStringView text,
                                         const std::vector<qsizetype>& lineStarts);
// Its parts, for storage of the caller's: whether the text may be ASCII (its first characters
// are: a text that is not mostly shows it there), the length of its bytes, and the pass that
// writes them into `out` in slices side by side, which returns false (the bytes half written)
// when some character is not ASCII after all.
bool MayBeAscii(QStringView text, const std::vector<qsizetype>& lineStarts);
inline std::size_t AsciiLengthWithCrLf(QStringView text, const std::vector<qsizetype>& lineStarts) {
  return std::size_t(text.size()) + lineStarts.size() - 1;
}
bool WriteAsciiWithCrLf(QStringView text, const std::vector<qsizetype>& lineStarts, char* out);

// Bytes allocated and not yet written: unlike a std::string's, whose sizing writes every byte,
// the pages of a block are first touched by the passes that fill it, side by side. Throws
// std::bad_alloc when there is no memory for it.
class ByteBlock {
 public:
  ByteBlock() = default;
  explicit ByteBlock(std::size_t size);
  ~ByteBlock();
  ByteBlock(ByteBlock&& other) noexcept;
  ByteBlock& operator=(ByteBlock&& other) noexcept;
  ByteBlock(const ByteBlock&) = delete;
  ByteBlock& operator=(const ByteBlock&) = delete;

  char* data() { return data_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A string of `length` units, not yet written; a large one is backed by huge pages where they pay
// off, which spares most of the page faults of its first writing.
QString UninitializedString(qsizetype length);
// The same advice for a buffer that has been allocated but not yet written.
void AdviseHugePages(void* data, std::size_t bytes);
// Whether huge pages pay off here: the system gives them on request (transparent huge pages in
// "always" or "madvise" mode) and keeps the memory it has, so a fresh one costs no more than the
// small pages it stands for. Elsewhere large buffers are faulted in by the slices that fill them.
bool HugePagesPayOff();

}  // namespace zelvora
