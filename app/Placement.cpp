/*
 * Fits a window's frame and client size into a screen area by pure arithmetic.
 */
#include "app/Placement.h"

#include <algorithm>

namespace zelvora {

QPoint KeepWhole(const QRect& frame, const QRect& area) {
  const auto along = [](int start, int length, int areaStart, int areaLength) {
    if (start + length > areaStart + areaLength) start = areaStart + areaLength - length;
    // The near edge wins, so this comes last: length 120 in an area from 0 to 100 gives -20, then
    // 0.
    return std::max(start, areaStart);
  };
  return {along(frame.x(), frame.width(), area.x(), area.width()),
          along(frame.y(), frame.height(), area.y(), area.height())};
}

QSize FittingClient(const QSize& designed, const QMargins& frame, const QSize& area) {
  return designed.boundedTo(area.shrunkBy(frame)).expandedTo(QSize(0, 0));
}

}  // namespace zelvora
