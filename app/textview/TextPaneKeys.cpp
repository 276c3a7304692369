// TextPane: caret movement, the keys, and the input method.

#include "app/textview/TextPane.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCharFormat>
#include <algorithm>
#include <utility>

namespace zelvora {

namespace {

bool isWordChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

// 0 word, 1 space, 2 other; a line break is a class of its own.
int charClass(QChar c) {
  if (c == u'\n') return 3;
  if (isWordChar(c)) return 0;
  if (c.isSpace()) return 1;
  return 2;
}

// The modifiers of a key without the keypad's, which tells nothing about what the key means.
Qt::KeyboardModifiers modifiersOf(const QKeyEvent& e) {
  return e.modifiers() & ~Qt::KeypadModifier;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Caret movement and keys

void TextPane::moveTo(qsizetype position, bool keepAnchor, bool keepGoalX, Scroll scroll) {
  const QString& t = text();
  position = std::clamp<qsizetype>(position, 0, t.size());
  if (position > 0 && position < t.size() && t.at(position).isLowSurrogate() &&
      t.at(position - 1).isHighSurrogate())
    position += position > caret_ ? 1 : -1;
  const bool selectionWas = hasSelection();
  const bool moved = position != caret_;
  caret_ = position;
  if (!keepAnchor) anchor_ = position;
  if (!keepGoalX) goalX_ = -1;
  buffer_.endTypingRun();
  if (scroll == Scroll::toCaret) ensureCursorVisible();
  restartBlink();
  viewport()->update();
  if (moved) {
    notifyAccessibility(false);
    emit cursorPositionChanged();
  }
  if (selectionWas || hasSelection()) emit selectionChanged();
}

void TextPane::setCursorPosition(qsizetype position, bool keepAnchor) {
  moveTo(position, keepAnchor);
}

void TextPane::setSelection(qsizetype anchor, qsizetype caret) {
  anchor_ = std::clamp<qsizetype>(anchor, 0, length());
  moveTo(caret, true);
  emit selectionChanged();
}

qsizetype TextPane::wordLeft(qsizetype p) const {
  if (p == 0) return 0;
  const QString& t = text();
  const qsizetype lineStart = buffer_.lineBegin(buffer_.lineOf(p));
  if (p == lineStart) return p - 1;
  while (p > lineStart && charClass(t.at(p - 1)) == 1) --p;
  if (p == lineStart) return p;
  const int cls = charClass(t.at(p - 1));
  while (p > lineStart && charClass(t.at(p - 1)) == cls) --p;
  return p;
}

qsizetype TextPane::wordRight(qsizetype p) const {
  const QString& t = text();
  const qsizetype n = t.size();
  if (p == n) return n;
  if (t.at(p) == u'\n') return p + 1;
  const int cls = charClass(t.at(p));
  if (cls != 1)
    while (p < n && charClass(t.at(p)) == cls) ++p;
  while (p < n && charClass(t.at(p)) == 1) ++p;
  return p;
}

qsizetype TextPane::verticalMove(qsizetype lines) const {
  const qsizetype line = buffer_.lineOf(caret_);
  const qsizetype target = std::clamp<qsizetype>(line + lines, 0, lineCount() - 1);
  if (target == line) return lines < 0 ? 0 : length();
  const double x = goalX_ >= 0 ? goalX_ : xOf(caret_);
  return layout_.positionAtX(target, x);
}

void TextPane::selectWordAt(qsizetype p) {
  const QString& t = text();
  qsizetype b = p, e = p;
  const qsizetype n = t.size();
  const auto cls = [&](qsizetype i) { return charClass(t.at(i)); };
  if (p < n && cls(p) != 3) {
    const int c = cls(p);
    while (b > 0 && cls(b - 1) == c) --b;
    while (e < n && cls(e) == c) ++e;
  } else if (p > 0 && cls(p - 1) != 3) {
    const int c = cls(p - 1);
    while (b > 0 && cls(b - 1) == c) --b;
  }
  anchor_ = b;
  moveTo(e, true);
}

bool TextPane::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Editing keys belong to the pane, not to window shortcuts; Ctrl+A is left to the window.
    auto* k = static_cast<QKeyEvent*>(e);
    const bool ctrlA = k->key() == Qt::Key_A && (k->modifiers() & Qt::ControlModifier);
    if (!ctrlA &&
        (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Cut) ||
         k->matches(QKeySequence::Paste) || k->matches(QKeySequence::Undo) ||
         k->matches(QKeySequence::Redo) || k->key() == Qt::Key_Home || k->key() == Qt::Key_End ||
         k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Backspace ||
         k->key() == Qt::Key_Delete || k->key() == Qt::Key_Insert ||
         (!k->text().isEmpty() && k->text().at(0).isPrint() &&
          !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))))) {
      e->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

void TextPane::keyPressEvent(QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = modifiersOf(*e);
  // Ctrl+A is the window's: its key handler selects all and eats the key before it gets here.
  if (e->key() == Qt::Key_A && (mods & Qt::ControlModifier)) {
    e->ignore();
    return;
  }
  if (clipboardKey(*e) || caretKey(*e) || editingKey(*e)) return;
  const QString t = e->text();
  if (!t.isEmpty() && !(mods & Qt::ControlModifier) &&
      std::all_of(t.begin(), t.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); })) {
    applyEdit(selectionStart(), selectionEnd() - selectionStart(), t, true);
    return;
  }
  e->ignore();
}

// The clipboard's keys and the history's; the older clipboard keys first: they mean the same on
// every desktop.
bool TextPane::clipboardKey(const QKeyEvent& e) {
  const Qt::KeyboardModifiers mods = modifiersOf(e);
  const bool ctrl = mods & Qt::ControlModifier;
  const int key = e.key();
  if (key == Qt::Key_Insert && mods == Qt::ShiftModifier) {
    paste();
  } else if (key == Qt::Key_Insert && mods == Qt::ControlModifier) {
    copy();
  } else if (key == Qt::Key_Delete && mods == Qt::ShiftModifier) {
    cut();
  } else if (e.matches(QKeySequence::Copy)) {
    copy();
  } else if (e.matches(QKeySequence::Cut)) {
    cut();
  } else if (e.matches(QKeySequence::Paste)) {
    paste();
  } else if (e.matches(QKeySequence::Undo)) {
    undo();
  } else if (e.matches(QKeySequence::Redo) || (ctrl && key == Qt::Key_Y) ||
             (ctrl && (mods & Qt::ShiftModifier) && key == Qt::Key_Z)) {
    redo();
  } else {
    return false;
  }
  return true;
}

// The keys that move the caret. With Shift held they select, and offer the selection.
bool TextPane::caretKey(const QKeyEvent& e) {
  const Qt::KeyboardModifiers mods = modifiersOf(e);
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  const auto move = [&](qsizetype position, bool keepGoalX = false) {
    moveTo(position, shift, keepGoalX);
    if (shift) offerSelection();
  };
  const qsizetype line = buffer_.lineOf(caret_);
  const bool collapse = !shift && !ctrl && hasSelection();
  switch (e.key()) {
    case Qt::Key_Left:
      collapse ? moveTo(selectionStart(), false) : move(ctrl ? wordLeft(caret_) : caret_ - 1);
      return true;
    case Qt::Key_Right:
      collapse ? moveTo(selectionEnd(), false) : move(ctrl ? wordRight(caret_) : caret_ + 1);
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (ctrl) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                      (e.key() == Qt::Key_Up ? -1 : 1));
        return true;
      }
      [[fallthrough]];
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      move(verticalMove(linesMovedBy(e.key())), true);
      return true;
    case Qt::Key_Home:
      move(ctrl ? 0 : buffer_.lineBegin(line));
      return true;
    case Qt::Key_End:
      move(ctrl ? length() : buffer_.lineEnd(line));
      return true;
    default:
      return false;
  }
}

// Up, Down, Page Up and Page Down: the lines the caret moves by, keeping its column; a page
// scrolls the view by a page too.
qsizetype TextPane::linesMovedBy(int key) {
  if (goalX_ < 0) goalX_ = xOf(caret_);
  const int dir = key == Qt::Key_Up || key == Qt::Key_PageUp ? -1 : 1;
  if (key == Qt::Key_Up || key == Qt::Key_Down) return dir;
  const int page = visibleLines();
  verticalScrollBar()->setValue(verticalScrollBar()->value() + dir * page);
  return qsizetype(dir) * page;
}

// Backspace, Delete and Enter.
bool TextPane::editingKey(const QKeyEvent& e) {
  const Qt::KeyboardModifiers mods = modifiersOf(e);
  const bool ctrl = mods & Qt::ControlModifier;
  switch (e.key()) {
    case Qt::Key_Backspace:
      if (mods & ~(Qt::ShiftModifier | Qt::ControlModifier)) return false;
      deleteSelectionOr(-1, ctrl);
      return true;
    case Qt::Key_Delete:
      if (mods & ~Qt::ControlModifier) return false;
      deleteSelectionOr(1, ctrl);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (mods & ~Qt::ShiftModifier) return false;
      insertText(QStringLiteral("\n"));
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Input method

void TextPane::inputMethodEvent(QInputMethodEvent* e) {
  if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
    qsizetype from = selectionStart(), to = selectionEnd();
    if (e->replacementLength() > 0 || e->replacementStart() != 0) {
      from = std::clamp<qsizetype>(caret_ + e->replacementStart(), 0, length());
      to = std::clamp<qsizetype>(from + e->replacementLength(), 0, length());
    }
    const ChunkLayout::Preedit composing = std::exchange(preedit_, {});
    try {
      applyEdit(from, to - from, e->commitString(), true);
    } catch (...) {
      preedit_ = composing;
      throw;
    }
  }
  preedit_.text = e->preeditString();
  preedit_.cursor = int(preedit_.text.size());
  preedit_.formats.clear();
  for (const QInputMethodEvent::Attribute& a : e->attributes()) {
    if (a.type == QInputMethodEvent::Cursor) {
      preedit_.cursor = a.start;
    } else if (a.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat f = a.value.value<QTextFormat>().toCharFormat();
      if (f.isValid()) preedit_.formats.append({a.start, a.length, f});
    }
  }
  if (!preedit_.text.isEmpty() && preedit_.formats.isEmpty()) {
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    preedit_.formats.append({0, int(preedit_.text.size()), underline});
  }
  ensureCursorVisible();
  viewport()->update();
  e->accept();
}

QVariant TextPane::inputMethodQuery(Qt::InputMethodQuery query) const {
  // The surrounding text is the caret's line, cut to a window around the caret on long lines.
  constexpr qsizetype kAround = 1024;
  const qsizetype line = buffer_.lineOf(caret_);
  const qsizetype from = std::max(buffer_.lineBegin(line), std::min(caret_, anchor_) - kAround);
  const qsizetype to = std::min(buffer_.lineEnd(line), std::max(caret_, anchor_) + kAround);
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return cursorRect().translated(viewport()->pos());
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return int(caret_ - from);
    case Qt::ImAnchorPosition:
      return int(std::clamp(anchor_, from, to) - from);
    case Qt::ImSurroundingText:
      return text().mid(from, to - from);
    case Qt::ImCurrentSelection:
      return selectedText();
    case Qt::ImAbsolutePosition:
      return qlonglong(caret_);
    case Qt::ImTextBeforeCursor:
      return text().mid(from, caret_ - from);
    case Qt::ImTextAfterCursor:
      return text().mid(caret_, to - caret_);
    case Qt::ImMaximumTextLength:
      return QVariant();
    case Qt::ImHints:
      return int(inputMethodHints());
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace zelvora
