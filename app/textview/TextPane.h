#pragma once

// TextPane: the plain-text pane of the main window. Its text lives in a TextBuffer (the text,
// its line index and its undo history) and is measured by a ChunkLayout; the pane itself
// paints only the lines and the horizontal stretch that are visible, so a line of a hundred
// million characters costs no more to show than a short one. Lines never wrap.
//
// Every change of the text is all or nothing: when memory runs out while a text is written,
// pasted, dropped or committed by an input method, the pane, its scroll range, caret and
// selection stay exactly as they were and std::bad_alloc passes on to the caller.
//
// As a desktop text widget: a selection is offered as the primary selection where the system
// has one, a middle click pastes it at the mouse, text dropped on the pane is inserted at the
// drop point (local files are handed to the window instead), the selection can be dragged
// (moved within the pane or to another, copied with Ctrl), and every text that enters passes
// through the input filter.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <memory>

#include "app/textview/ChunkLayout.h"
#include "app/textview/TextBuffer.h"
#include "app/textview/TextContent.h"

class QAction;
class QMenu;

namespace zelvora {

class TextPane : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(QString plainText READ text WRITE setText NOTIFY textChanged USER true)

 public:
  explicit TextPane(QWidget* parent = nullptr);
  ~TextPane() override;

  // The whole text, lines separated by '\n'.
  const QString& text() const { return buffer_.text(); }
  const TextBuffer& buffer() const { return buffer_; }
  // Replaces the whole text ("\r\n" and a lone "\r" become '\n'). A text equal to the current one
  // changes nothing: caret, selection and scroll position stay. Any other text puts the caret at
  // the start, scrolls to the top and clears the undo history.
  void setText(const QString& text);
  // The same, but a text equal to the current one is written too (caret to the start).
  void resetText(const QString& text);
  // The same two for a text built aside (see TextContent.h), which the pane takes as it is, as a
  // write: one step of the undo history, which Ctrl+Z takes back to the text before, its caret
  // and selection. The old text moves into the history while the history fits its budget (a
  // quarter of the memory the system has free, at most 1 GiB: HistoryBudget), its oldest steps
  // dropped to make room; a larger one is freed, the history with it, and the Undo item of the
  // context menu says so. That item tells how much memory the history holds, from 1 MiB on.
  void setContent(TextContent content);
  void resetContent(TextContent content);

  // The same write in steps, for a text that another thread builds and measures: startWrite()
  // and finishWrite() on the pane's thread, Write::prepare() between them on any thread, so long
  // as the pane's text does not change meanwhile (it reads the text, and measures with a layout
  // of its own). `keepIfEqual` as setContent() (true) or resetContent() (false).
  class Write {
   public:
    void prepare(TextContent content, bool keepIfEqual);

   private:
    friend class TextPane;
    const TextPane* pane_ = nullptr;
    std::unique_ptr<ChunkLayout> measurer_;
    TextContent content_;
    std::shared_ptr<void> measured_;
    bool unchanged_ = false;
    bool prepared_ = false;
  };
  Write startWrite() const;
  // Returns the old text when the history could not keep it, for the caller to free.
  TextContent finishWrite(Write write);

  qsizetype length() const { return buffer_.size(); }
  qsizetype lineCount() const { return buffer_.lineCount(); }

  // Caret and selection, in UTF-16 positions 0..length(). The selection runs between the anchor
  // and the caret.
  qsizetype cursorPosition() const { return caret_; }
  qsizetype anchorPosition() const { return anchor_; }
  bool hasSelection() const { return caret_ != anchor_; }
  qsizetype selectionStart() const { return std::min(caret_, anchor_); }
  qsizetype selectionEnd() const { return std::max(caret_, anchor_); }
  QString selectedText() const;
  void setCursorPosition(qsizetype position, bool keepAnchor = false);
  void setSelection(qsizetype anchor, qsizetype caret);

  // Where the caret stands before `position`, in viewport coordinates; and the position nearest a
  // viewport point (the character boundary closest to it).
  QRect cursorRect(qsizetype position) const;
  QRect cursorRect() const { return cursorRect(caret_); }
  qsizetype positionAt(QPoint viewportPoint) const;

  bool isUndoAvailable() const { return buffer_.canUndo(); }
  // Where the history's budget takes the system's free memory from (tests give a fixed amount).
  void setHistoryFreeMemory(TextBuffer::FreeMemory freeMemory) {
    buffer_.setFreeMemory(std::move(freeMemory));
  }
  bool isRedoAvailable() const { return buffer_.canRedo(); }

  // Text the input method is composing, shown at the caret but not part of text().
  const QString& preeditText() const { return preedit_.text; }
  // Where a drag over the pane would drop its text, or -1 when nothing is dragged over it.
  qsizetype dropPosition() const { return dropPosition_; }

  // The caret and selection as a value, under the names a plain-text editor widget uses, so
  // that code written against one reads the same against this pane.
  class Cursor {
   public:
    int position() const { return int(caret_); }
    int anchor() const { return int(anchor_); }
    int selectionStart() const { return int(std::min(caret_, anchor_)); }
    int selectionEnd() const { return int(std::max(caret_, anchor_)); }
    bool hasSelection() const { return caret_ != anchor_; }
    void setPosition(qsizetype position, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor) {
      caret_ = position;
      if (mode == QTextCursor::MoveAnchor) anchor_ = position;
    }

   private:
    friend class TextPane;
    qsizetype caret_ = 0, anchor_ = 0;
  };
  Cursor textCursor() const;
  void setTextCursor(const Cursor& cursor) { setSelection(cursor.anchor_, cursor.caret_); }
  QString toPlainText() const { return text(); }
  int blockCount() const { return int(lineCount()); }
  enum LineWrapMode { NoWrap };  // lines never wrap
  LineWrapMode lineWrapMode() const { return NoWrap; }
  bool tabChangesFocus() const { return true; }  // Tab never inserts a tab
  bool isReadOnly() const { return false; }
  void setPlainText(const QString& text) { setText(text); }

  // Every text the user puts into the pane (typing, paste, middle-click paste, drop, an input
  // method's commit) passes through the filter first; setText does not. The window uses it to
  // show at once what the commands will read.
  void setInputFilter(std::function<QString(QString)> filter) { inputFilter_ = std::move(filter); }
  // Actions of the window's own, shown at the end of the context menu after a separator.
  void setExtraContextMenuActions(const QList<QAction*>& actions) { extraActions_ = actions; }

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  QSize sizeHint() const override;

 public slots:
  void selectAll();
  void cut();
  void copy();
  void paste();
  void undo();
  void redo();
  void insertText(QString text);  // replaces the selection
  void ensureCursorVisible();

 signals:
  void textChanged();
  void cursorPositionChanged();
  void selectionChanged();
  // Files were dropped on the pane (local files only); the pane itself inserts nothing.
  void filesDropped(const QList<QUrl>& files);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  using Chunk = ChunkLayout::Chunk;
  class SelectionOffer;

  // How the caret got where it is: a key or a programmatic move scrolls to it; a drag that
  // selects leaves the scrolling to the auto-scroll.
  enum class Scroll { toCaret, no };

  // Editing.
  void applyEdit(qsizetype position, qsizetype length, QString text, bool typing,
                 bool filter = true);
  void replaceAll(TextContent content, bool keepIfEqual);
  void afterReplacingAll();
  void afterEdit();
  void historyStep(bool back);
  void deleteSelectionOr(int direction, bool word);
  void insertFromMimeData(const QMimeData* data);
  void insertAt(qsizetype position, QString text);
  void dragSelection();
  void dropOwnSelection(QDropEvent* event, qsizetype position);

  // Geometry.
  int lineHeight() const { return layout_.lineHeight(); }
  int visibleLines() const;
  double xOf(qsizetype position) const { return layout_.xOf(position); }
  QPointF lineOrigin(qsizetype line) const;  // viewport point of line coordinate (0, top)
  double preeditWidth() const { return layout_.widthOf(preedit_.text); }

  // Keys: each handler returns whether the key was its own.
  bool clipboardKey(const QKeyEvent& e);
  bool caretKey(const QKeyEvent& e);
  bool editingKey(const QKeyEvent& e);
  qsizetype linesMovedBy(int key);

  // Caret movement.
  void moveTo(qsizetype position, bool keepAnchor, bool keepGoalX = false,
              Scroll scroll = Scroll::toCaret);
  qsizetype wordLeft(qsizetype position) const;
  qsizetype wordRight(qsizetype position) const;
  qsizetype verticalMove(qsizetype lines) const;
  void selectWordAt(qsizetype position);
  void restartBlink();
  void updateScrollBars();
  void notifyAccessibility(bool textChanged);
  void announceTextChange();
  void autoScrollStep();
  QMenu* createContextMenu();

  // The primary selection.
  void offerSelection();
  void keepOfferedText();

  TextBuffer buffer_;
  ChunkLayout layout_{buffer_};
  const TextBuffer::Follow followLayout_ = [this](const TextBuffer::Change& change) {
    layout_.follow(change);
  };
  int margin_ = 3;

  qsizetype caret_ = 0, anchor_ = 0;
  double goalX_ = -1;
  bool caretOn_ = false;
  QBasicTimer blink_;
  QBasicTimer autoScroll_;
  QPoint lastMouse_;
  bool selecting_ = false;
  bool pressOnSelection_ = false;
  // The selection while this pane drags it, and whether its drop moved it within the pane.
  struct Dragged {
    qsizetype begin = -1, end = -1;
  } dragged_;
  bool movedWithin_ = false;
  qsizetype dropPosition_ = -1;

  ChunkLayout::Preedit preedit_;
  QPointer<QMimeData> offer_;  // the primary selection while it reads from this pane

  std::function<QString(QString)> inputFilter_;
  QList<QAction*> extraActions_;
};

}  // namespace zelvora
