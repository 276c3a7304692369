#include "app/common/FormStyle.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include "app/common/Contrast.h"

namespace zelvora {
namespace {

// The caption starts this far from the frame's left edge, with a gap of kGap on each side.
constexpr int kCaptionIndent = 8;
constexpr int kGap = 2;

QStyle* styleNamed(const QString& name) {
  return name.isEmpty() ? nullptr : QStyleFactory::create(name);
}

}  // namespace

QColor FrameShadow(const QPalette& palette) {
  return ReadableOn(palette.color(QPalette::Dark), palette.color(QPalette::Window), 3.0);
}

QColor FrameHighlight(const QPalette& palette) {
  return palette.color(QPalette::Light);
}

FormStyle::FormStyle(const QString& base) : QProxyStyle(styleNamed(base)) {}

QRect FormStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                SubControl subControl, const QWidget* widget) const {
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  if (control != CC_GroupBox || box == nullptr || (box->subControls & SC_GroupBoxCheckBox)) {
    return QProxyStyle::subControlRect(control, option, subControl, widget);
  }
  const int lineHeight = box->fontMetrics.height();
  const QRect frame = box->rect.adjusted(0, lineHeight / 2, 0, 0);
  switch (subControl) {
    case SC_GroupBoxFrame:
      return frame;
    case SC_GroupBoxLabel: {
      if (box->text.isEmpty()) return {};
      const int width = box->fontMetrics.horizontalAdvance(box->text) + 2 * kGap;
      return visualRect(
          box->direction, box->rect,
          QRect(box->rect.x() + kCaptionIndent - kGap, box->rect.y(), width, lineHeight));
    }
    case SC_GroupBoxContents:
      return box->rect.adjusted(2, lineHeight, -2, -2);
    default:
      return {};
  }
}

void FormStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   QPainter* painter, const QWidget* widget) const {
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  if (control != CC_GroupBox || box == nullptr || (box->subControls & SC_GroupBoxCheckBox)) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const QRect frame = subControlRect(CC_GroupBox, box, SC_GroupBoxFrame, widget);
  const QRect caption = subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  QRegion around(box->rect);
  if (!caption.isEmpty()) around -= caption;
  painter->setClipRegion(around);
  // Etched: the dark rectangle, and the light one a pixel to the lower right of it.
  const int w = frame.width() - 2;
  const int h = frame.height() - 2;
  painter->setPen(FrameShadow(box->palette));
  painter->drawRect(frame.x(), frame.y(), w, h);
  painter->setPen(FrameHighlight(box->palette));
  painter->drawRect(frame.x() + 1, frame.y() + 1, w, h);
  painter->restore();
  if (!caption.isEmpty()) {
    proxy()->drawItemText(painter, caption.adjusted(kGap, 0, -kGap, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, box->palette,
                          box->state & State_Enabled, box->text, QPalette::WindowText);
  }
}

void FormStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
  // A button's focus is drawn by drawControl, the same in every base style.
  if (element == PE_FrameFocusRect && qobject_cast<const QAbstractButton*>(widget) != nullptr) {
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FormStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  if (element != CE_PushButton || !(option->state & State_HasFocus)) return;
  // Every other pixel along the rectangle, as the classic focus rectangle is dotted.
  const QRect inside =
      option->rect.adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1);
  QPolygon dots;
  for (int x = inside.left(); x <= inside.right(); x += 2) {
    dots << QPoint(x, inside.top()) << QPoint(x, inside.bottom());
  }
  for (int y = inside.top() + 2; y < inside.bottom(); y += 2) {
    dots << QPoint(inside.left(), y) << QPoint(inside.right(), y);
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(QPen(option->palette.color(QPalette::ButtonText), 0));
  painter->drawPoints(dots);
  painter->restore();
}

}  // namespace zelvora
