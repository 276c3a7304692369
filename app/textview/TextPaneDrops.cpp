// TextPane: dragging its selection away, and what is dragged over it and dropped on it.

#include "app/textview/TextPane.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <optional>
#include <utility>

namespace zelvora {

namespace {

// The local files a drag carries; an address that is no local file does not count.
QList<QUrl> localFiles(const QMimeData* data) {
  QList<QUrl> files;
  if (data && data->hasUrls())
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) files.append(url);
  return files;
}

// What a drop on a pane does with what it carries: text dragged from a pane (this one or another)
// moves as its drag proposes; anything else (a file, text from another program or from another
// control) is taken as a copy, so that its source keeps it. nullopt for a drag from elsewhere
// that offers no copy: the pane refuses it.
std::optional<Qt::DropAction> dropActionFor(const QDropEvent& e) {
  if (qobject_cast<const TextPane*>(e.source()) != nullptr) return e.proposedAction();
  if (e.possibleActions().testFlag(Qt::CopyAction)) return Qt::CopyAction;
  return std::nullopt;
}

}  // namespace

void TextPane::dragEnterEvent(QDragEnterEvent* e) {
  const QMimeData* data = e->mimeData();
  if (!data || (!data->hasText() && localFiles(data).isEmpty()) || !dropActionFor(*e)) {
    e->ignore();
    return;
  }
  dragMoveEvent(e);
}

void TextPane::dragMoveEvent(QDragMoveEvent* e) {
  const std::optional<Qt::DropAction> action = dropActionFor(*e);
  if (!action) {
    e->ignore();
    return;
  }
  if (!localFiles(e->mimeData()).isEmpty()) {
    // Files are the window's to load: no place in the text is marked.
    dropPosition_ = -1;
  } else {
    dropPosition_ = positionAt(e->position().toPoint());
  }
  e->setDropAction(*action);
  e->accept();
  viewport()->update();
}

void TextPane::dragLeaveEvent(QDragLeaveEvent*) {
  dropPosition_ = -1;
  viewport()->update();
}

// The selection dragged away: dropped in another place (the other pane) as a move, it leaves
// this pane; a move within this pane is done by the drop itself.
void TextPane::dragSelection() {
  auto* data = new QMimeData;
  data->setText(selectedText());
  auto* drag = new QDrag(this);  // the toolkit deletes it once the drag has ended
  drag->setMimeData(data);
  dragged_ = {selectionStart(), selectionEnd()};
  movedWithin_ = false;
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  const Dragged dragged = std::exchange(dragged_, Dragged{});
  if (action == Qt::MoveAction && !movedWithin_)
    applyEdit(dragged.begin, dragged.end - dragged.begin, QString(), false, false);
}

// The pane's own selection dropped on the pane: moved there as one undo step (copied when the
// drag copies), and selected in its new place. It is the pane's text already, so it does not
// pass through the input filter again.
void TextPane::dropOwnSelection(QDropEvent* e, qsizetype at) {
  const auto [begin, end] = dragged_;
  const QString moved = text().mid(begin, end - begin);
  qsizetype from = at;
  if (e->proposedAction() == Qt::CopyAction) {
    applyEdit(at, 0, moved, false, false);
  } else if (at < begin) {
    applyEdit(at, end - at, moved + text().mid(at, begin - at), false, false);
  } else if (at > end) {
    applyEdit(begin, at - begin, text().mid(end, at - end) + moved, false, false);
    from = at - moved.size();
  } else {
    from = begin;  // dropped onto itself: nothing moves
  }
  movedWithin_ = e->proposedAction() != Qt::CopyAction;
  e->setDropAction(e->proposedAction());
  e->accept();
  setSelection(from, from + moved.size());
}

// Text goes in at the drop point as a paste would (filtered, one undo step); files are handed to
// the window, and nothing goes in.
void TextPane::dropEvent(QDropEvent* e) {
  dropPosition_ = -1;
  viewport()->update();
  const QMimeData* data = e->mimeData();
  const std::optional<Qt::DropAction> action = dropActionFor(*e);
  if (!action) {
    e->ignore();
    return;
  }
  const QList<QUrl> files = localFiles(data);
  if (!files.isEmpty()) {
    e->setDropAction(*action);
    e->accept();
    emit filesDropped(files);
    return;
  }
  if (!data || !data->hasText()) {
    e->ignore();
    return;
  }
  const qsizetype at = positionAt(e->position().toPoint());
  setFocus(Qt::OtherFocusReason);
  if (dragged_.begin >= 0 && e->source() == this) {
    dropOwnSelection(e, at);
    return;
  }
  insertAt(at, data->text());
  // A move (from the other pane) takes the text out of where it came from.
  e->setDropAction(*action);
  e->accept();
}

}  // namespace zelvora
