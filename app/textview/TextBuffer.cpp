#include "app/textview/TextBuffer.h"

#include <algorithm>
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

TextBuffer::Change TextBuffer::edit(qsizetype position, qsizetype length, const QString& text,
                                    bool typing, Selection before, const Follow& follow) {
  const bool merge = typing && mergeTyping_ && !undo_.empty() && length == 0 &&
                     undo_.back().typing && undo_.back().removed.isEmpty() &&
                     undo_.back().position + undo_.back().inserted.size() == position &&
                     !text.contains(u'\n');
  Edit entry;
  if (merge) {
    QString& run = undo_.back().inserted;
    if (run.capacity() < run.size() + text.size()) run.reserve(2 * (run.size() + text.size()));
  } else {
    entry = Edit{position, text_.mid(position, length), text, before, typing};
    reserveOneMore(undo_);
  }
  const Change change = replaceFollowed(position, length, text, entry.removed, follow);
  if (merge)
    undo_.back().inserted.append(text);  // within the room made before
  else
    undo_.push_back(std::move(entry));
  redo_.clear();
  mergeTyping_ = typing && !text.contains(u'\n');
  return change;
}

// Undo takes the last entry of the undo history back and moves it to the redo history; redo
// does it again and moves it back.
std::optional<TextBuffer::Selection> TextBuffer::step(bool back, const Follow& follow) {
  std::vector<Edit>& from = back ? undo_ : redo_;
  std::vector<Edit>& to = back ? redo_ : undo_;
  if (from.empty()) return std::nullopt;
  reserveOneMore(to);
  Edit& entry = from.back();
  const QString& leaving = back ? entry.inserted : entry.removed;
  const QString& coming = back ? entry.removed : entry.inserted;
  replaceFollowed(entry.position, leaving.size(), coming, leaving, follow);
  const qsizetype after = entry.position + entry.inserted.size();
  const Selection selection = back ? entry.before : Selection{after, after};
  to.push_back(std::move(entry));
  from.pop_back();
  mergeTyping_ = false;
  return selection;
}

}  // namespace zelvora
