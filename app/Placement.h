#pragma once

// Where a window opens on a screen, and at what size: the rules, apart from any window.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace zelvora {

// Where a window whose outer frame would be `frame` goes so that it lies whole in `area`: where
// it is when it fits, else moved the least along each axis that brings it inside, and to the
// area's left or top edge along an axis where it is larger than the area.
QPoint KeepWhole(const QRect& frame, const QRect& area);

// The client size a window opens at: its designed size, made smaller where the designed size in
// its outer frame would not fit in `area` (the client area then scrolls).
QSize FittingClient(const QSize& designed, const QMargins& frame, const QSize& area);

}  // namespace zelvora
