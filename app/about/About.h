// Unit About: the About window, with the maker's heading, a picture and the homepage link. It is
// created once at start-up, hidden, and shown modally by the main window's About button. A link
// that cannot be opened is told in the error box.
//
// While it is active the window watches for a hidden key sequence: the letters of FKeySequence
// typed in order with exactly Ctrl and Alt held show the developer's name in a message dialog.
// Keys without exactly Ctrl and Alt are ignored and keep the position; a wrong key with Ctrl and
// Alt (a modifier key reported under them included) sends the position back to the first letter
// and is not tried again as that letter. The position survives closing and reopening.
#pragma once

#include <QDialog>
#include <QLabel>
#include <string>

#include "app/about/ClickLabel.h"

namespace zelvora {

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);
  ~TfrmAbout() override;

  // Shows the window modally and returns when it closes. The first showing centres it over
  // mainWindow: left = main window's left + (main window's width - this width) / 2, rounded
  // toward zero, top likewise, each raised to 0 when negative (outer frames of both windows).
  // Later showings leave it where it was last.
  void showModalOver(QWidget* mainWindow);

  // The toolkit's modal showing, placed as showModalOver places it, over the window that owns
  // this one or else over the active window (the main window, whose About button was pressed).
  int exec() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private slots:
  void Label1Click();
  void Image1Click();

 private:
  void FormCreate();
  // key: the key's 16-bit code (letters are their upper-case character codes); shift: the
  // modifiers held. Never changes key.
  void FormKeyDown(quint16& key, Qt::KeyboardModifiers shift);
  void placeOver(const QWidget* mainWindow);
  // The text colours made to read on the window's fixed white, whatever the palette.
  void applyFixedColours();

  // The controls, built from the window description About.ui.
  TClickLabel* Image1 = nullptr;
  TClickLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  std::string FKeySequence;
  int FKeyIndex = 1;  // 1-based position of the letter expected next

  bool placed_ = false;     // the first showing has centred the window
  QColor headingColour_;    // the heading's colour in the layout
  bool adjusting_ = false;  // applyFixedColours() is setting the window's own palette
};

// The About window that start-up created, or nullptr before it exists.
extern TfrmAbout* frmAbout;

}  // namespace zelvora
