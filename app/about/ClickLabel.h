// A label that reports a click of the left mouse button, for the picture and the homepage link of
// the About window. The click is reported when the button is released over the label, as a
// button's click is.
#pragma once

#include <QLabel>

namespace zelvora {

class TClickLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TClickLabel(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

}  // namespace zelvora
