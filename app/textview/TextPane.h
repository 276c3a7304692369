#pragma once

// TextPane: the plain-text pane of the main window. It keeps its text as one UTF-16 string with
// an index of line starts, and lays out and paints only the lines and the horizontal stretch
// that are visible, so a line of a hundred million characters costs no more to show than a short
// one. Lines never wrap.
//
// Horizontal geometry: a line longer than a chunk is cut into chunks of about kChunk characters;
// each chunk's left edge is the sum of the advances of the characters before it (kept per line,
// updated locally by edits), and inside a chunk the characters sit where a text layout of that
// chunk puts them. Painting, the caret and hit-testing all go through the same chunk layouts, so
// the caret never drifts from its character. Kerning is switched off so that the sums of single
// advances and the layouts agree.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QTextCursor>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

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
  const QString& text() const { return text_; }
  // Replaces the whole text ("\r\n" and a lone "\r" become '\n'). A text equal to the current one
  // changes nothing: caret, selection and scroll position stay. Any other text puts the caret at
  // the start, scrolls to the top and clears the undo history.
  void setText(const QString& text);
  // The same, but a text equal to the current one is written too (caret to the start).
  void resetText(const QString& text);

  qsizetype length() const { return text_.size(); }
  qsizetype lineCount() const { return qsizetype(lineStart_.size()); }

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

  bool isUndoAvailable() const { return !undo_.empty(); }
  bool isRedoAvailable() const { return !redo_.empty(); }

  // Text the input method is composing, shown at the caret but not part of text().
  const QString& preeditText() const { return preedit_; }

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
  QString toPlainText() const { return text_; }
  int blockCount() const { return int(lineCount()); }
  enum LineWrapMode { NoWrap };  // lines never wrap
  LineWrapMode lineWrapMode() const { return NoWrap; }
  bool tabChangesFocus() const { return true; }  // Tab never inserts a tab
  bool isReadOnly() const { return false; }
  void setPlainText(const QString& text) { setText(text); }

  // Every text the user puts into the pane (typing, paste, drop, an input method's commit) passes
  // through the filter first; setText does not. The window uses it to show at once what the
  // commands will read.
  void setInputFilter(std::function<QString(const QString&)> filter) {
    inputFilter_ = std::move(filter);
  }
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
  void insertText(const QString& text);  // replaces the selection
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

 private:
  static constexpr qsizetype kChunk = 128;

  // The chunks of one long line: start offsets relative to the line start, and the x of each
  // chunk's left edge.
  struct ChunkIndex {
    std::vector<qsizetype> start;
    std::vector<double> x;
  };
  // One stretch of a line that is laid out as a whole.
  struct Chunk {
    qsizetype begin = 0;  // absolute positions
    qsizetype end = 0;
    double x = 0;  // left edge in line coordinates
  };
  struct Edit {
    qsizetype position = 0;
    QString removed;
    QString inserted;
    qsizetype anchorBefore = 0, caretBefore = 0;
    bool typing = false;
  };

  // Model.
  qsizetype lineOf(qsizetype position) const;
  qsizetype lineBegin(qsizetype line) const { return lineStart_[size_t(line)]; }
  qsizetype lineEnd(qsizetype line) const;
  float advance(qsizetype position) const;
  // Width of [begin, end) of one line as the sum of single advances.
  double sumAdvances(qsizetype begin, qsizetype end) const;
  void rebuildAll();
  void rebuildLine(qsizetype line);
  void updateLongLine(qsizetype line, qsizetype editBegin, qsizetype removedEnd, qsizetype delta);
  void recomputeMaxWidth();
  void replace(qsizetype position, qsizetype length, const QString& text);
  void applyEdit(qsizetype position, qsizetype length, const QString& text, bool typing);
  void deleteSelectionOr(int direction, bool word);

  // Geometry.
  int lineHeight() const { return lineHeight_; }
  int visibleLines() const;
  Chunk chunkAt(qsizetype line, qsizetype position) const;  // chunk holding the position
  Chunk chunkAtX(qsizetype line, double x) const;           // chunk under x
  std::vector<Chunk> chunksIn(qsizetype line, double x0, double x1) const;
  void layoutChunk(QTextLayout& layout, const Chunk& chunk, bool withPreedit) const;
  double xOf(qsizetype position) const;  // line coordinates, preedit ignored
  qsizetype positionAtX(qsizetype line, double x) const;
  QPointF lineOrigin(qsizetype line) const;  // viewport point of line coordinate (0, top)
  double preeditWidth() const;
  bool preeditInChunk(const Chunk& chunk) const;

  // Caret movement.
  void moveTo(qsizetype position, bool keepAnchor, bool keepGoalX = false);
  qsizetype wordLeft(qsizetype position) const;
  qsizetype wordRight(qsizetype position) const;
  qsizetype verticalMove(qsizetype lines) const;
  void selectWordAt(qsizetype position);
  void restartBlink();
  void updateScrollBars();
  void notifyAccessibility(bool textChanged);
  void replaceAll(QString text);
  void announceTextChange();
  void autoScrollStep();
  QMenu* createContextMenu();

  QString text_;
  std::vector<qsizetype> lineStart_{0};
  std::vector<double> lineWidth_{0.0};
  double maxWidth_ = 0;
  std::unordered_map<qsizetype, ChunkIndex> chunks_;  // lines longer than kChunk
  mutable std::vector<float> advances_;               // per UTF-16 code unit; NaN unknown
  QFont drawFont_;
  int lineHeight_ = 1;
  int ascent_ = 0;
  int margin_ = 3;

  qsizetype caret_ = 0, anchor_ = 0;
  double goalX_ = -1;
  bool caretOn_ = false;
  QBasicTimer blink_;
  QBasicTimer autoScroll_;
  QPoint lastMouse_;
  bool selecting_ = false;

  QString preedit_;
  int preeditCursor_ = 0;
  QList<QTextLayout::FormatRange> preeditFormats_;

  std::function<QString(const QString&)> inputFilter_;
  QList<QAction*> extraActions_;

  std::vector<Edit> undo_, redo_;
  bool mergeTyping_ = false;
};

}  // namespace zelvora
