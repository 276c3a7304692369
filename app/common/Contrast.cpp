#include "app/common/Contrast.h"

#include <cmath>

namespace zelvora {
namespace {

double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// The colour with its HSL lightness set to `lightness` (0..1).
QColor withLightness(const QColor& colour, double lightness) {
  const QColor hsl = colour.toHsl();
  // Rounded to the 8 bits a screen shows, so that what is painted is the colour measured.
  return QColor(QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness).rgb());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background, double ratio) {
  if (ContrastRatio(wanted, background) >= ratio) return QColor(wanted.rgb());
  const double start = wanted.toHsl().lightnessF();
  constexpr int kSteps = 256;
  // The least change of lightness that reaches the ratio; darker on a tie.
  for (int step = 1; step <= kSteps; ++step) {
    for (const int direction : {-1, +1}) {
      const double lightness = start + direction * step / double(kSteps);
      if (lightness < 0.0 || lightness > 1.0) continue;
      const QColor moved = withLightness(wanted, lightness);
      if (ContrastRatio(moved, background) >= ratio) return moved;
    }
  }
  const QColor black(0, 0, 0), white(255, 255, 255);
  return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

}  // namespace zelvora
