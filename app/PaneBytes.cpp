#include "app/PaneBytes.h"

#include <utility>

#include "app/textview/TextContent.h"
#include "app/textview/TextPane.h"

namespace zelvora {

std::string ReadPane(const TextPane& pane) {
  return std::string(pane.bytes());
}

std::string ReadPaneStart(const TextPane& pane, std::size_t bytes) {
  return std::string(pane.bytes().substr(0, bytes));
}

// The new text is built aside in full, line index included, before the pane takes it: a write
// that runs out of memory leaves the pane as it was.
PaneWrite::PaneWrite(TextPane& pane) : pane_(pane), write_(pane.startWrite()) {}

void PaneWrite::prepare(std::string_view bytes) {
  take(ContentFromBytes(bytes));
}

void PaneWrite::prepare(std::string&& bytes) {
  take(ContentFromBytes(std::move(bytes)));
}

std::size_t PaneWrite::prepareResult(std::string& bytes) {
  std::size_t zero = std::string::npos;
  take(ContentFromResult(bytes, zero));
  return zero;
}

// The pane reads every line break back as CR LF, so its text equals the bytes exactly when every
// line break of the bytes was CR LF: only then is an equal text left alone.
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
