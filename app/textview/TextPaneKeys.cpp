// TextPane: caret movement, the keys, and the input method.

#include "app/textview/TextPane.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCharFormat>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/textview/PaneCharacters.h"

namespace zelvora {

namespace {

// The classes of characters that word-wise movement tells apart: a word, spaces, anything else;
// a line break is a class of its own.
constexpr int kWord = 0, kSpace = 1, kOther = 2, kLineBreak = 3;

// The modifiers of a key without the keypad's, which tells nothing about what the key means.
Qt::KeyboardModifiers modifiersOf(const QKeyEvent& e) {
  return e.modifiers() & ~Qt::KeypadModifier;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Characters

int TextPane::classAt(qsizetype position) const {
  const std::string_view t = bytes();
  const auto* at = reinterpret_cast<const unsigned char*>(t.data()) + position;
  if (*at == '\r') return kLineBreak;
  const PaneCharacters& characters = PaneCharacters::get();
  switch (characters.kindOf(characters.codeAt(at, at + (qsizetype(t.size()) - position)))) {
    case PaneCharacters::Kind::word:
      return kWord;
    case PaneCharacters::Kind::space:
      return kSpace;
    default:
      return kOther;
  }
}

qsizetype TextPane::nextCharacter(qsizetype position) const {
  return position >= length() ? length() : NextCharacter(bytes(), position);
}

// A character's start is known at each chunk's start: the bytes are read from there.
qsizetype TextPane::previousCharacter(qsizetype position) const {
  if (position <= 0) return 0;
  const qsizetype line = buffer_.lineOf(position);
  if (position == buffer_.lineBegin(line)) return position - 2;
  qsizetype at = layout_.chunkAt(line, position).begin, before = at;
  while (at < position) {
    before = at;
    at = NextCharacter(bytes(), at);
  }
  return before;
}

qsizetype TextPane::characterOffset(qsizetype position) const {
  return CharactersIn(bytes().substr(0, size_t(std::clamp<qsizetype>(position, 0, length()))));
}

qsizetype TextPane::positionOfCharacter(qsizetype offset) const {
  return BytesOfCharacters(bytes(), offset);
}

// Goes back from `position` over the characters of its line while `keepGoing(start)` holds for
// the character before; returns where it stopped. The line is read a stretch of chunks at a time,
// each from a chunk's start.
template <typename KeepGoing>
qsizetype TextPane::backOver(qsizetype position, KeepGoing keepGoing) const {
  constexpr qsizetype kStretch = 4 * ChunkLayout::kChunk;
  const qsizetype line = buffer_.lineOf(position);
  const qsizetype lineStart = buffer_.lineBegin(line);
  std::vector<qsizetype> starts;
  while (position > lineStart) {
    const qsizetype from = layout_.chunkAt(line, std::max(lineStart, position - kStretch)).begin;
    starts.clear();
    for (qsizetype at = from; at < position; at = NextCharacter(bytes(), at)) starts.push_back(at);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
      if (!keepGoing(*it)) return position;
      position = *it;
    }
  }
  return position;
}

// ---------------------------------------------------------------------------------------------
// Caret movement and keys

// A position inside a character (between a CR LF's bytes, inside a character of two bytes) moves
// to the character's end when the caret moves forward, else to its start.
void TextPane::moveTo(qsizetype position, bool keepAnchor, bool keepGoalX, Scroll scroll) {
  position = std::clamp<qsizetype>(position, 0, length());
  if (position > 0 && position < length()) {
    const qsizetype start = nextCharacter(previousCharacter(position)) == position
                                ? position
                                : previousCharacter(position);
    if (start != position) position = position > caret_ ? nextCharacter(start) : start;
  }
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
  const qsizetype lineStart = buffer_.lineBegin(buffer_.lineOf(p));
  if (p == lineStart) return previousCharacter(p);
  p = backOver(p, [&](qsizetype at) { return classAt(at) == kSpace; });
  if (p == lineStart) return p;
  const int cls = classAt(previousCharacter(p));
  return backOver(p, [&](qsizetype at) { return classAt(at) == cls; });
}

qsizetype TextPane::wordRight(qsizetype p) const {
  const qsizetype n = length();
  if (p == n) return n;
  if (classAt(p) == kLineBreak) return nextCharacter(p);
  const int cls = classAt(p);
  if (cls != kSpace)
    while (p < n && classAt(p) == cls) p = nextCharacter(p);
  while (p < n && classAt(p) == kSpace) p = nextCharacter(p);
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
  qsizetype b = p, e = p;
  const qsizetype n = length();
  if (p < n && classAt(p) != kLineBreak) {
    const int c = classAt(p);
    b = backOver(p, [&](qsizetype at) { return classAt(at) == c; });
    while (e < n && classAt(e) == c) e = nextCharacter(e);
  } else if (p > 0 && p != buffer_.lineBegin(buffer_.lineOf(p))) {
    const int c = classAt(previousCharacter(p));
    b = backOver(p, [&](qsizetype at) { return classAt(at) == c; });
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
      from = movedBy(caret_, e->replacementStart());
      to = movedBy(from, e->replacementLength());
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

// Input methods count in characters: `characters` of them on from `position`, or back.
qsizetype TextPane::movedBy(qsizetype position, qsizetype characters) const {
  for (; characters > 0 && position < length(); --characters) position = nextCharacter(position);
  for (; characters < 0 && position > 0; ++characters) position = previousCharacter(position);
  return position;
}

QVariant TextPane::inputMethodQuery(Qt::InputMethodQuery query) const {
  // The surrounding text is the caret's line, cut to a window around the caret on long lines
  // (at the chunks there, where characters begin).
  constexpr qsizetype kAround = 1024;
  const qsizetype line = buffer_.lineOf(caret_);
  const qsizetype from =
      layout_.chunkAt(line, std::max(buffer_.lineBegin(line), std::min(caret_, anchor_) - kAround))
          .begin;
  const qsizetype to =
      layout_.chunkAt(line, std::min(buffer_.lineEnd(line), std::max(caret_, anchor_) + kAround))
          .end;
  const auto characters = [&](qsizetype begin, qsizetype end) {
    return CharactersIn(bytes().substr(size_t(begin), size_t(end - begin)));
  };
  const auto textOf = [&](qsizetype begin, qsizetype end) {
    return TextOfBytes(bytes().substr(size_t(begin), size_t(end - begin)));
  };
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return cursorRect().translated(viewport()->pos());
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return int(characters(from, caret_));
    case Qt::ImAnchorPosition:
      return int(characters(from, std::clamp(anchor_, from, to)));
    case Qt::ImSurroundingText:
      return textOf(from, to);
    case Qt::ImCurrentSelection:
      return selectedText();
    case Qt::ImAbsolutePosition:
      return qlonglong(characterOffset(caret_));
    case Qt::ImTextBeforeCursor:
      return textOf(from, caret_);
    case Qt::ImTextAfterCursor:
      return textOf(caret_, to);
    case Qt::ImMaximumTextLength:
      return QVariant();
    case Qt::ImHints:
      return int(inputMethodHints());
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace zelvora
