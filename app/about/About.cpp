#include "app/about/About.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QUrl>
#include <algorithm>

#include "BuildSettings.h"
#include "app/about/ZelvoraIcon.h"
#include "app/common/Contrast.h"
#include "app/common/Dialogs.h"
#include "ui_About.h"

namespace zelvora {

TfrmAbout* frmAbout = nullptr;

namespace {

// The maker's homepage, the same setting that the main window's homepage button opens.
QString homepageAddress() {
  return QString::fromUtf8(settings::kHomepage.data(),
                           static_cast<qsizetype>(settings::kHomepage.size()));
}

// The 16-bit key code FormKeyDown compares: a character key keeps its code (a letter key's is
// its upper-case letter's, whatever the case state), a modifier key gets the code that the
// system's virtual keys give it, and any other key a code that no letter has.
quint16 keyCodeOf(const QKeyEvent& event) {
  const int key = event.key();
  if (key >= 0 && key <= 0xFFFF) return static_cast<quint16>(key);
  switch (key) {
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return 0x12;
    case Qt::Key_Meta:
      return 0x5B;
    default:
      return 0;
  }
}

// Text on the window's fixed white reads at least this well; a palette's text colour that does
// not is replaced by one that reads well, not just enough.
constexpr double kTextContrast = 4.5;
constexpr double kReplacedTextContrast = 7.0;

// Fonts are given in points; they are sized in pixels as those points measure at 96 dots per
// inch, so that they scale with the window's coordinates on screens of other densities.
void sizeFontInPixels(QWidget* widget) {
  QFont font = widget->font();
  if (font.pointSizeF() > 0) {
    font.setPixelSize(qRound(font.pointSizeF() * 96.0 / 72.0));
    widget->setFont(font);
  }
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  ensureAboutResources();
  Ui::TfrmAbout description;
  description.setupUi(this);
  Image1 = description.Image1;
  Label1 = description.Label1;
  Label2 = description.Label2;
  sizeFontInPixels(this);
  for (QWidget* control : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Label1),
                           static_cast<QWidget*>(Label2)}) {
    if (control->testAttribute(Qt::WA_SetFont)) sizeFontInPixels(control);
    control->setFocusPolicy(Qt::NoFocus);
  }
  setWindowIcon(zelvoraIcon());
  Label1->setText(homepageAddress());
  headingColour_ = Label2->palette().color(QPalette::Active, QPalette::WindowText);
  applyFixedColours();
  // Key preview: no control takes the focus, so every key comes to the window, and this filter
  // sees it before the window's own handling does.
  installEventFilter(this);
  FormCreate();
}

TfrmAbout::~TfrmAbout() {
  if (frmAbout == this) frmAbout = nullptr;
}

void TfrmAbout::FormCreate() {
  FKeySequence = "ZUNOV";
  FKeyIndex = 1;
}

void TfrmAbout::FormKeyDown(quint16& key, Qt::KeyboardModifiers shift) {
  const Qt::KeyboardModifiers held =
      shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (held != (Qt::ControlModifier | Qt::AltModifier)) return;

  const auto expected = static_cast<unsigned char>(FKeySequence[FKeyIndex - 1]);
  if (key != expected) {
    FKeyIndex = 1;
    return;
  }
  if (FKeyIndex == static_cast<int>(FKeySequence.size())) {
    ShowMessageDialog(QStringLiteral("개발자 : Odrimel"));
    FKeyIndex = 1;
  } else {
    ++FKeyIndex;
  }
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && event->type() == QEvent::KeyPress) {
    quint16 key = keyCodeOf(*static_cast<QKeyEvent*>(event));
    FormKeyDown(key, static_cast<QKeyEvent*>(event)->modifiers());
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmAbout::keyPressEvent(QKeyEvent* event) {
  // The window has no default or cancel key: Escape and Enter do nothing.
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void TfrmAbout::Label1Click() {
  OpenWebAddress(QUrl(homepageAddress()));
}

void TfrmAbout::applyFixedColours() {
  // The window is white whatever the palette: its text, the link's included, reads on it; the
  // heading keeps the layout's green, which does.
  QPalette own = palette();
  const QColor white = own.color(QPalette::Window);
  const QColor text = QApplication::palette(this).color(QPalette::WindowText);
  own.setColor(QPalette::WindowText, ContrastRatio(text, white) >= kTextContrast
                                         ? text
                                         : ReadableOn(text, white, kReplacedTextContrast));
  setPalette(own);
  QPalette heading = Label2->palette();
  heading.setColor(QPalette::WindowText, ReadableOn(headingColour_, white, kTextContrast));
  Label2->setPalette(heading);
}

void TfrmAbout::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Label2 is set once the description has been built; its building sets palettes, too.
  if (event->type() == QEvent::PaletteChange && Label2 != nullptr && !adjusting_) {
    adjusting_ = true;
    applyFixedColours();
    adjusting_ = false;
  }
}

void TfrmAbout::Image1Click() {
  close();
}

void TfrmAbout::placeOver(const QWidget* mainWindow) {
  const QRect main = mainWindow->frameGeometry();
  // Before its first showing this window's frame is not known yet; it is taken to be as thick
  // as the main window's.
  QSize outer = frameGeometry().size();
  if (outer == size()) outer += main.size() - mainWindow->size();
  const int left = std::max(0, main.x() + (main.width() - outer.width()) / 2);
  const int top = std::max(0, main.y() + (main.height() - outer.height()) / 2);
  move(left, top);
}

void TfrmAbout::showModalOver(QWidget* mainWindow) {
  if (!placed_ && mainWindow != nullptr) {
    placeOver(mainWindow);
    placed_ = true;
  }
  QDialog::exec();
}

int TfrmAbout::exec() {
  QWidget* owner =
      parentWidget() != nullptr ? parentWidget()->window() : QApplication::activeWindow();
  showModalOver(owner != this ? owner : nullptr);
  return result();
}

}  // namespace zelvora
