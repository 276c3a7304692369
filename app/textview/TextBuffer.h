#pragma once

// TextBuffer: the text of a pane, its index of line starts and its undo history, with Qt Core
// alone. The text is one UTF-16 string whose line breaks are single '\n'.
//
// Every change is all or nothing: when memory runs out (std::bad_alloc, which Qt's containers
// throw too) the text, the index and the history stay exactly as they were and the exception
// passes on. A change first makes room for both its old and its new length, so that taking it
// back, when what follows the text (the layout) fails, needs no memory.
//
// The history keeps, of each step, only the text that is not in the buffer: what an edit removed
// while it can be undone, what it inserted once it has been undone. A step that replaces the whole
// text (a write, a paste over all of it, and their undo and redo) moves the strings between the
// buffer and the history instead of copying them, so taking back a write of 100 MiB costs no
// copy of it.

#include <QString>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/textview/TextContent.h"

namespace zelvora {

class TextBuffer {
 public:
  // What one replacement did, in the terms the layout follows: lines firstLine..lastLine of the
  // text before became lines firstLine..firstLine + addedBreaks after it.
  struct Change {
    qsizetype position = 0;
    qsizetype removedLength = 0;
    qsizetype insertedLength = 0;
    qsizetype firstLine = 0;
    qsizetype lastLine = 0;  // line of the end of the removed stretch, before the change
    qsizetype addedBreaks = 0;
    qsizetype removedBreaks() const { return lastLine - firstLine; }
    // The whole text was replaced. `kept` is the history's slot for what the follower measured
    // of a text: on the way in it holds what was measured of the text that came (or nothing),
    // and the follower leaves there what it had measured of the text that left.
    bool whole = false;
    std::shared_ptr<void>* kept = nullptr;
  };
  // Called once the text has changed, to bring what depends on it up to date. When it throws,
  // the change is taken back and the exception passes on. It reads the text through views and
  // keeps no copy of it (taking the change back relies on the text not being shared).
  using Follow = std::function<void(const Change&)>;

  struct Selection {
    qsizetype anchor = 0, caret = 0;
  };

  // The bytes of memory the system has free; the history holds at most HistoryBudget() of them
  // (see below), and keeps a replaced whole text only while it fits.
  using FreeMemory = std::function<std::size_t()>;

  const QString& text() const { return text_; }
  qsizetype size() const { return text_.size(); }
  qsizetype lineCount() const { return qsizetype(lineStarts_.size()); }
  const std::vector<qsizetype>& lineStarts() const { return lineStarts_; }
  qsizetype lineOf(qsizetype position) const;
  qsizetype lineBegin(qsizetype line) const { return lineStarts_[size_t(line)]; }
  // Where the line's '\n' stands, or the end of the text on the last line.
  qsizetype lineEnd(qsizetype line) const;

  // Takes a whole new text and clears the history; `content` receives the old text, to be freed
  // by the caller. Allocates nothing.
  void swapContent(TextContent& content) noexcept;

  // A write: the whole text becomes `content`'s, as one step of the history, which undo takes
  // back to the old text with `before` as its selection (redo puts the caret at the start).
  // `measured` is what the follower measured of the new text, handed to it in the change's
  // `kept` slot. The old text moves into the history when it fits (see FreeMemory) and returns
  // true; when it does not, the history is cleared, historyLost() becomes true, `content` receives
  // the old text to be freed by the caller, and false comes back.
  bool write(TextContent& content, Selection before, std::shared_ptr<void> measured,
             const Follow& follow);

  // Replaces [position, position + length) by `text`, which has '\n' breaks only and must not
  // view into this buffer's own text. Records nothing for undo.
  Change replace(qsizetype position, qsizetype length, QStringView text);
  // Takes back the change that replace() just made; `removed` is the text it removed.
  void revert(const Change& change, QStringView removed) noexcept;

  // A user's edit: replace() that is recorded for undo. A typed run (`typing` set, nothing
  // removed, no line break, right after the previous typed run) joins the previous entry.
  // `before` is the caret and anchor that undo puts back. An edit of the whole text takes `text`
  // as the buffer's own string instead of copying it.
  Change edit(qsizetype position, qsizetype length, QString text, bool typing, Selection before,
              const Follow& follow);
  // Undo puts back the caret and anchor of before the edit; redo puts the caret after the
  // inserted text (at the start, for a write). Nothing happens (and nullopt comes back) when
  // there is nothing to do.
  std::optional<Selection> undo(const Follow& follow) { return step(true, follow); }
  std::optional<Selection> redo(const Follow& follow) { return step(false, follow); }
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  // The last write could not keep the text it replaced (it did not fit in memory), so the
  // history before it is gone; false again once a write keeps its old text or the history is
  // cleared.
  bool historyLost() const { return historyLost_; }
  // The next typed character starts an entry of its own (the caret moved away).
  void endTypingRun() { mergeTyping_ = false; }

  // Where the free memory for the history's budget comes from; the system's by default.
  void setFreeMemory(FreeMemory freeMemory) { freeMemory_ = std::move(freeMemory); }
  // The bytes the history holds of texts that are not in the buffer.
  std::size_t historyBytes() const;

 private:
  // One step of the history: the stretch [position, position + length) of the buffer came in
  // place of `text`, which is out of the buffer. Undo and redo swap the two.
  struct Edit {
    qsizetype position = 0;
    qsizetype length = 0;
    QString text;
    Selection before;
    bool typing = false;
    bool write = false;                 // a write of the whole text
    std::vector<qsizetype> lineStarts;  // of `text`, while it is a whole text out of the buffer
    std::shared_ptr<void> measured;     // the follower's measures of `text`, when whole
  };

  // Makes sure the text is not shared and has room for `length` units.
  void reserveText(qsizetype length);
  // The replacement itself, once room has been made; allocates nothing.
  Change replaceInPlace(qsizetype position, qsizetype length, QStringView text) noexcept;
  // replace(), then `follow`; when that throws, the replacement is taken back.
  Change replaceFollowed(qsizetype position, qsizetype length, QStringView text,
                         QStringView removed, const Follow& follow);
  // The whole text and the entry's swap places (its line starts are known); then `follow`,
  // and when that throws they swap back.
  Change swapWhole(Edit& entry, const Follow& follow);
  std::optional<Selection> step(bool back, const Follow& follow);
  static void reserveOneMore(std::vector<Edit>& stack);
  static std::size_t bytesOf(const Edit& entry);
  // Drops the oldest entries until the history, with `adding` more bytes, fits its budget.
  // False when `adding` alone does not fit.
  bool makeRoomInHistory(std::size_t adding);

  QString text_;
  std::vector<qsizetype> lineStarts_{0};
  std::vector<Edit> undo_, redo_;
  bool mergeTyping_ = false;
  bool historyLost_ = false;
  FreeMemory freeMemory_;
};

// The memory the system could give without swapping (MemAvailable), in bytes; 0 when unknown.
std::size_t SystemFreeMemory();

// The most the history of a pane holds, in bytes, when the system has `freeMemory` bytes free: a
// quarter of them, and never more than kHistoryCeiling, so that a few writes of a large text do
// not take gigabytes (each step of a write holds the text it replaced, two bytes a character).
inline constexpr std::size_t kHistoryCeiling = std::size_t{1} << 30;
std::size_t HistoryBudget(std::size_t freeMemory);

}  // namespace zelvora
