#pragma once

// The program's style: the desktop's own style for everything except two things the window's
// layout depends on. A group frame's caption sits in its frame line at the top left (so that the
// panels laid over the upper borders read as the frames' titles), and the line is etched in two
// tones, the darker one at least 3:1 on the window's background. A button with the focus shows
// a dotted rectangle inside its edge, in its text colour, however the focus came.

#include <QProxyStyle>

namespace zelvora {

class FormStyle : public QProxyStyle {
 public:
  // Over the style named `base` (the application's style when empty).
  explicit FormStyle(const QString& base = QString());

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                       SubControl subControl, const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
};

// The frame line's two tones on `window`: the dark one, then the light one.
QColor FrameShadow(const QPalette& palette);
QColor FrameHighlight(const QPalette& palette);

// Where a button's focus rectangle lies inside it, from its edge.
inline constexpr int kFocusInset = 3;

}  // namespace zelvora
