#pragma once

// Unit About: the About window. It is created once, hidden, at start-up and shown modally by
// the main window's About button; it keeps its state between showings.

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmAbout;
}

namespace zelvora {

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);
  ~TfrmAbout() override;

 private:
  std::unique_ptr<Ui::TfrmAbout> ui_;
};

// The About window that start-up created, or nullptr before it exists.
extern TfrmAbout* frmAbout;

}  // namespace zelvora
