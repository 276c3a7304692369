#include "app/textview/TextBuffer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zelvora {

qsizetype TextBuffer::lineOf(qsizetype position) const {
  auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
  return qsizetype(it - lineStarts_.begin()) - 1;
}

qsizetype TextBuffer::lineEnd(qsizetype line) const {
  return line + 1 < lineCount() ? lineStarts_[size_t(line + 1)] - 1 : text_.size();
}

void TextBuffer::swapContent(TextContent& content) noexcept {
  text_.swap(content.text);
  lineStarts_.swap(content.lineStarts);
  undo_.clear();
  redo_.clear();
  mergeTyping_ = false;
  historyLost_ = false;
}

void TextBuffer::reserveText(qsizetype length) {
  const qsizetype roomAtEnd = text_.capacity() - text_.data_ptr().freeSpaceAtBegin();
  if (text_.isDetached() && roomAtEnd >= length) return;
  // A text that outgrows its room gets an eighth more, so that typing at the end of a large
  // text does not move it for every character.
  text_.reserve(length > roomAtEnd ? std::max(length, text_.size() + text_.size() / 8 + 16)
                                   : length);
}

TextBuffer::Change TextBuffer::replace(qsizetype position, qsizetype length, QStringView text) {
  const qsizetype newSize = text_.size() - length + text.size();
  const qsizetype added = std::count(text.begin(), text.end(), u'\n');
  const qsizetype removed = lineOf(position + length) - lineOf(position);
  reserveText(std::max(text_.size(), newSize));
  const size_t lines = lineStarts_.size() + size_t(std::max<qsizetype>(0, added - removed));
  if (lines > lineStarts_.capacity()) lineStarts_.reserve(std::max(lines, lines + lines / 8));
  return replaceInPlace(position, length, text);
}

void TextBuffer::revert(const Change& change, QStringView removed) noexcept {
  replaceInPlace(change.position, change.insertedLength, removed);
}

TextBuffer::Change TextBuffer::replaceInPlace(qsizetype position, qsizetype length,
                                              QStringView text) noexcept {
  Change change;
  change.position = position;
  change.removedLength = length;
  change.insertedLength = text.size();
  change.firstLine = lineOf(position);
  change.lastLine = lineOf(position + length);

  // The text: room for the longer of the two lengths was made before.
  const qsizetype oldSize = text_.size();
  const qsizetype newSize = oldSize - length + text.size();
  const qsizetype tail = oldSize - position - length;
  if (length == 0 && text.isEmpty()) {
    change.addedBreaks = 0;
    return change;
  }
  if (newSize > oldSize) text_.resize(newSize);
  char16_t* data = reinterpret_cast<char16_t*>(text_.data());
  if (tail > 0)
    std::memmove(data + position + text.size(), data + position + length,
                 size_t(tail) * sizeof(char16_t));
  if (!text.isEmpty())
    std::memcpy(data + position, text.utf16(), size_t(text.size()) * sizeof(char16_t));
  if (newSize < oldSize) text_.resize(newSize);

  // The line starts: those after the removed breaks move by the change in length, and the
  // inserted breaks' starts come in their place.
  const qsizetype delta = text.size() - length;
  const auto first = lineStarts_.begin() + change.firstLine + 1;
  const auto tailBegin = lineStarts_.begin() + change.lastLine + 1;
  const qsizetype tailCount = qsizetype(lineStarts_.end() - tailBegin);
  qsizetype added = 0;
  for (QChar c : text) added += c == u'\n';
  change.addedBreaks = added;
  const qsizetype removed = change.removedBreaks();
  if (added > removed) {
    const size_t oldCount = lineStarts_.size();
    lineStarts_.resize(oldCount + size_t(added - removed));  // within the room made before
    const auto from = lineStarts_.begin() + change.lastLine + 1;
    std::move_backward(from, from + tailCount, lineStarts_.end());
  } else if (added < removed) {
    std::move(tailBegin, lineStarts_.end(), first + added);
    lineStarts_.resize(lineStarts_.size() - size_t(removed - added));
  }
  const auto moved = lineStarts_.begin() + change.firstLine + 1 + added;
  for (auto it = moved; it != lineStarts_.end(); ++it) *it += delta;
  auto at = lineStarts_.begin() + change.firstLine + 1;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == u'\n') *at++ = position + i + 1;
  return change;
}

void TextBuffer::reserveOneMore(std::vector<Edit>& stack) {
  if (stack.size() == stack.capacity()) stack.reserve(std::max<size_t>(16, stack.size() * 2));
}

std::size_t TextBuffer::bytesOf(const Edit& entry) {
  return std::size_t(entry.text.size()) * sizeof(char16_t) +
         entry.lineStarts.size() * sizeof(qsizetype);
}

std::size_t HistoryBudget(std::size_t freeMemory) {
  return std::min(freeMemory / 4, kHistoryCeiling);
}

std::size_t TextBuffer::historyBytes() const {
  std::size_t bytes = 0;
  for (const std::vector<Edit>* stack : {&undo_, &redo_})
    for (const Edit& entry : *stack) bytes += bytesOf(entry);
  return bytes;
}

bool TextBuffer::makeRoomInHistory(std::size_t adding) {
  const std::size_t budget = HistoryBudget(freeMemory_ ? freeMemory_() : SystemFreeMemory());
  if (adding > budget) return false;
  std::size_t held = historyBytes();
  // The oldest entries go first: what is left can still be undone step by step.
  std::size_t dropped = 0;
  while (dropped < undo_.size() && held + adding > budget) held -= bytesOf(undo_[dropped++]);
  undo_.erase(undo_.begin(), undo_.begin() + qsizetype(dropped));
  return held + adding <= budget;
}

TextBuffer::Change TextBuffer::replaceFollowed(qsizetype position, qsizetype length,
                                               QStringView text, QStringView removed,
                                               const Follow& follow) {
  const Change change = replace(position, length, text);
  try {
    if (follow) follow(change);
  } catch (...) {
    revert(change, removed);
    throw;
  }
  return change;
}

TextBuffer::Change TextBuffer::swapWhole(Edit& entry, const Follow& follow) {
  Change change;
  change.removedLength = text_.size();
  change.insertedLength = entry.text.size();
  change.lastLine = lineCount() - 1;
  change.addedBreaks = qsizetype(entry.lineStarts.size()) - 1;
  change.whole = true;
  change.kept = &entry.measured;
  text_.swap(entry.text);
  lineStarts_.swap(entry.lineStarts);
  if (!follow) {
    entry.measured.reset();  // nothing measured the text that left
    return change;
  }
  try {
    follow(change);
  } catch (...) {
    text_.swap(entry.text);
    lineStarts_.swap(entry.lineStarts);
    throw;
  }
  return change;
}

bool TextBuffer::write(TextContent& content, Selection before, std::shared_ptr<void> measured,
                       const Follow& follow) {
  const std::size_t oldBytes =
      std::size_t(text_.size()) * sizeof(char16_t) + lineStarts_.size() * sizeof(qsizetype);
  const std::size_t budget = HistoryBudget(freeMemory_ ? freeMemory_() : SystemFreeMemory());
  const bool keep = oldBytes <= budget;
  if (keep) reserveOneMore(undo_);
  Edit entry;
  entry.text = std::move(content.text);
  entry.lineStarts = std::move(content.lineStarts);
  entry.before = before;
  entry.write = true;
  entry.measured = std::move(measured);
  try {
    entry.length = swapWhole(entry, follow).insertedLength;
  } catch (...) {
    content.text = std::move(entry.text);
    content.lineStarts = std::move(entry.lineStarts);
    throw;
  }
  mergeTyping_ = false;
  redo_.clear();
  if (keep && makeRoomInHistory(oldBytes)) {
    undo_.push_back(std::move(entry));
    historyLost_ = false;
    return true;
  }
  undo_.clear();
  historyLost_ = true;
  content.text = std::move(entry.text);
  content.lineStarts = std::move(entry.lineStarts);
  return false;
}

TextBuffer::Change TextBuffer::edit(qsizetype position, qsizetype length, QString text, bool typing,
                                    Selection before, const Follow& follow) {
  const bool breaks = text.contains(u'\n');
  const bool merge = typing && mergeTyping_ && !undo_.empty() && length == 0 &&
                     undo_.back().typing && undo_.back().text.isEmpty() &&
                     undo_.back().position + undo_.back().length == position && !breaks;
  Change change;
  if (merge) {
    change = replaceFollowed(position, 0, text, QStringView(), follow);
    undo_.back().length += text.size();
  } else {
    reserveOneMore(undo_);
    Edit entry;
    entry.position = position;
    entry.before = before;
    entry.typing = typing;
    if (position == 0 && length == text_.size()) {
      // The whole text: the new string becomes the buffer's, the old one the entry's.
      entry.lineStarts = LineStartsOf(text);
      entry.text = std::move(text);
      change = swapWhole(entry, follow);
    } else {
      entry.text = text_.mid(position, length);
      change = replaceFollowed(position, length, text, entry.text, follow);
    }
    entry.length = change.insertedLength;
    undo_.push_back(std::move(entry));
  }
  redo_.clear();
  mergeTyping_ = typing && !breaks;
  return change;
}

// Undo takes the last entry of the undo history back and moves it to the redo history; redo
// does it again and moves it back. Either way the stretch of the buffer and the entry's text
// swap places.
std::optional<TextBuffer::Selection> TextBuffer::step(bool back, const Follow& follow) {
  std::vector<Edit>& from = back ? undo_ : redo_;
  std::vector<Edit>& to = back ? redo_ : undo_;
  if (from.empty()) return std::nullopt;
  reserveOneMore(to);
  Edit& entry = from.back();
  const qsizetype coming = entry.text.size();
  if (entry.write || (entry.position == 0 && entry.length == text_.size())) {
    if (entry.lineStarts.empty()) entry.lineStarts = LineStartsOf(entry.text);
    swapWhole(entry, follow);
  } else {
    QString leaving = text_.mid(entry.position, entry.length);
    replaceFollowed(entry.position, entry.length, entry.text, leaving, follow);
    entry.text = std::move(leaving);
  }
  entry.length = coming;
  const qsizetype after = entry.position + coming;
  const Selection selection = back          ? entry.before
                              : entry.write ? Selection{0, 0}
                                            : Selection{after, after};
  to.push_back(std::move(entry));
  from.pop_back();
  mergeTyping_ = false;
  return selection;
}

std::size_t SystemFreeMemory() {
#if defined(__linux__)
  FILE* info = std::fopen("/proc/meminfo", "re");
  if (info != nullptr) {
    char line[128];
    unsigned long long kib = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, info) != nullptr)
      found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
    std::fclose(info);
    if (found) return std::size_t(kib) * 1024;
  }
#endif
#if defined(_SC_AVPHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && size > 0) return std::size_t(pages) * std::size_t(size);
#endif
  return 0;
}

}  // namespace zelvora
