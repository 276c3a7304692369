#pragma once

// TextBuffer: the text of a pane, its index of line starts and its undo history, with Qt Core
// alone. The text is one UTF-16 string whose line breaks are single '\n'.
//
// Every change is all or nothing: when memory runs out (std::bad_alloc, which Qt's containers
// throw too) the text, the index and the history stay exactly as they were and the exception
// passes on. A change first makes room for both its old and its new length, so that taking it
// back, when what follows the text (the layout) fails, needs no memory.

#include <QString>
#include <QStringView>
#include <functional>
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
  };
  // Called once the text has changed, to bring what depends on it up to date. When it throws,
  // the change is taken back and the exception passes on. It reads the text through views and
  // keeps no copy of it (taking the change back relies on the text not being shared).
  using Follow = std::function<void(const Change&)>;

  struct Selection {
    qsizetype anchor = 0, caret = 0;
  };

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

  // Replaces [position, position + length) by `text`, which has '\n' breaks only and must not
  // view into this buffer's own text. Records nothing for undo.
  Change replace(qsizetype position, qsizetype length, QStringView text);
  // Takes back the change that replace() just made; `removed` is the text it removed.
  void revert(const Change& change, QStringView removed) noexcept;

  // A user's edit: replace() that is recorded for undo. A typed run (`typing` set, nothing
  // removed, no line break, right after the previous typed run) joins the previous entry.
  // `before` is the caret and anchor that undo puts back.
  Change edit(qsizetype position, qsizetype length, const QString& text, bool typing,
              Selection before, const Follow& follow);
  // Undo puts back the caret and anchor of before the edit; redo puts the caret after the
  // inserted text. Nothing happens (and nullopt comes back) when there is nothing to do.
  std::optional<Selection> undo(const Follow& follow) { return step(true, follow); }
  std::optional<Selection> redo(const Follow& follow) { return step(false, follow); }
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  // The next typed character starts an entry of its own (the caret moved away).
  void endTypingRun() { mergeTyping_ = false; }

 private:
  struct Edit {
    qsizetype position = 0;
    QString removed;
    QString inserted;
    Selection before;
    bool typing = false;
  };

  // Makes sure the text is not shared and has room for `length` units.
  void reserveText(qsizetype length);
  // The replacement itself, once room has been made; allocates nothing.
  Change replaceInPlace(qsizetype position, qsizetype length, QStringView text) noexcept;
  // replace(), then `follow`; when that throws, the replacement is taken back.
  Change replaceFollowed(qsizetype position, qsizetype length, QStringView text,
                         QStringView removed, const Follow& follow);
  std::optional<Selection> step(bool back, const Follow& follow);
  static void reserveOneMore(std::vector<Edit>& stack);

  QString text_;
  std::vector<qsizetype> lineStarts_{0};
  std::vector<Edit> undo_, redo_;
  bool mergeTyping_ = false;
};

}  // namespace zelvora
