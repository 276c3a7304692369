#pragma once

// Contrast of two colours as screens show them (relative luminance of sRGB, the ratio of the
// lighter to the darker plus 0.05 each, from 1:1 to 21:1), and a colour moved until it reads on
// a given background.

#include <QColor>

namespace zelvora {

// 1.0 for equal colours, 21.0 for black on white. Alpha is ignored.
double ContrastRatio(const QColor& a, const QColor& b);

// `wanted` when it reaches `ratio` on `background`; otherwise the same hue and saturation with
// the least change of lightness that reaches it (darker on a tie). Black or white, whichever
// reads better, when no lightness does (above 4.58:1 a ratio is not reachable on every
// background).
QColor ReadableOn(const QColor& wanted, const QColor& background, double ratio);

}  // namespace zelvora
