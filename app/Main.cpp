#include "app/Main.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QString>
#include <QUrl>

#include "BuildSettings.h"
#include "app/BusyCursor.h"
#include "app/Dialogs.h"
#include "app/PaneText.h"
#include "app/about/About.h"
#include "app/textview/TextPane.h"
#include "codecs/CodePage.h"
#include "ui_Main.h"

namespace zelvora {
namespace {

constexpr std::uint16_t kKeyA = 0x41;
// The code handed to the key handlers for a key that has no one-byte code.
constexpr std::uint16_t kOtherKey = 0xFFFF;

QString fromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Ctrl+A, with or without Shift and Alt, selects the whole pane that has the key.
void selectAllOnCtrlA(TextPane& pane, std::uint16_t& key, Qt::KeyboardModifiers shift) {
  if (key == kKeyA && shift.testFlag(Qt::ControlModifier)) {
    pane.selectAll();
    key = 0;
  }
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TForm1>()),
      environment_(MakeEnvironment(DefaultRc4Key())) {
  ui_->setupUi(this);
  for (TextPane* pane : {ui_->mmEncode, ui_->mmDecode}) {
    pane->installEventFilter(this);
  }
  for (QWidget* panel : {ui_->Panel1, ui_->Panel2}) panel->setBackgroundRole(QPalette::Button);
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  move(537, 134);
  ui_->edtXORKey->setText(fromUtf8(kDefaultKeyField));
  ui_->mmEncode->setFocus();
}

void TForm1::runCommand(const Command& command) {
  // A long command shows the wait cursor; the dialogs it opens pause it.
  BusyCursor busy;
  RunCommand(command, *this, environment_);
}

void TForm1::run(std::string_view button) {
  if (const Command* row = FindCommand(button)) runCommand(*row);
}

TextPane& TForm1::paneWidget(Pane pane) {
  return pane == Pane::decode ? *ui_->mmDecode : *ui_->mmEncode;
}

std::string TForm1::readPane(Pane pane) {
  return ReadPane(paneWidget(pane));
}

void TForm1::writePane(Pane pane, std::string_view bytes) {
  WritePane(paneWidget(pane), bytes);
}

std::string TForm1::readKeyField() {
  return Utf16ToCodePage(ui_->edtXORKey->text().toStdU16String());
}

void TForm1::showMessage(std::string_view utf8) {
  BusyCursor::Pause pause;
  ShowMessageDialog(fromUtf8(utf8));
}

void TForm1::showError(std::string_view text) {
  BusyCursor::Pause pause;
  ShowErrorBox(QString::fromStdU16String(CodePageToUtf16(text)));
}

void TForm1::setLastJob(std::string_view utf8) {
  ui_->lblLastJob->setText(fromUtf8(utf8));
}

void TForm1::showAbout() {
  BusyCursor::Pause pause;
  if (frmAbout != nullptr) frmAbout->showModalOver(this);
}

void TForm1::closeWindow() {
  close();
}

void TForm1::openHomepage() {
  QDesktopServices::openUrl(QUrl(fromUtf8(settings::kHomepage)));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == ui_->mmEncode || watched == ui_->mmDecode)) {
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int qtKey = keyEvent->key();
    std::uint16_t key = qtKey >= 0 && qtKey < 0x100 ? static_cast<std::uint16_t>(qtKey) : kOtherKey;
    if (watched == ui_->mmEncode) {
      mmEncodeKeyDown(*ui_->mmEncode, key, keyEvent->modifiers());
    } else {
      mmDecodeKeyDown(*ui_->mmDecode, key, keyEvent->modifiers());
    }
    if (key == 0) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::mmEncodeKeyDown(TextPane& sender, std::uint16_t& key, Qt::KeyboardModifiers shift) {
  selectAllOnCtrlA(sender, key, shift);
}

void TForm1::mmDecodeKeyDown(TextPane& sender, std::uint16_t& key, Qt::KeyboardModifiers shift) {
  selectAllOnCtrlA(sender, key, shift);
}

void TForm1::btnEnBase8Click() {
  run("btnEnBase8");
}
void TForm1::btnEnBase16Click() {
  run("btnEnBase16");
}
void TForm1::btnEnBase32Click() {
  run("btnEnBase32");
}
void TForm1::btnEnBase64Click() {
  run("btnEnBase64");
}
void TForm1::btnEnRC4Click() {
  run("btnEnRC4");
}
void TForm1::btnEnSeed128Click() {
  run("btnEnSeed128");
}
void TForm1::btnEnCRC32Click() {
  run("btnEnCRC32");
}
void TForm1::btnEnMD5Click() {
  run("btnEnMD5");
}
void TForm1::btnEnBinaryClick() {
  run("btnEnBinary");
}
void TForm1::btnEnOctalClick() {
  run("btnEnOctal");
}
void TForm1::btnEnHexaClick() {
  run("btnEnHexa");
}
void TForm1::btnEnURLClick() {
  run("btnEnURL");
}
void TForm1::btnEnUTF8Click() {
  run("btnEnUTF8");
}
void TForm1::btnEnMIMEB64Click() {
  run("btnEnMIMEB64");
}
void TForm1::btnEnUUEncodeClick() {
  run("btnEnUUEncode");
}
void TForm1::btnEnNotHexClick() {
  run("btnEnNotHex");
}
void TForm1::btnEnXORKeyHexClick() {
  run("btnEnXORKeyHex");
}
void TForm1::btnEnXXClick() {
  run("btnEnXX");
}
void TForm1::btnDeBase8Click() {
  run("btnDeBase8");
}
void TForm1::btnDeBase16Click() {
  run("btnDeBase16");
}
void TForm1::btnDeBase32Click() {
  run("btnDeBase32");
}
void TForm1::btnDeBase64Click() {
  run("btnDeBase64");
}
void TForm1::btnDeRC4Click() {
  run("btnDeRC4");
}
void TForm1::btnDeSeed128Click() {
  run("btnDeSeed128");
}
void TForm1::btnDeBinaryClick() {
  run("btnDeBinary");
}
void TForm1::btnDeOctalClick() {
  run("btnDeOctal");
}
void TForm1::btnDeHexaClick() {
  run("btnDeHexa");
}
void TForm1::btnDeURLClick() {
  run("btnDeURL");
}
void TForm1::btnDeUTF8Click() {
  run("btnDeUTF8");
}
void TForm1::btnDeMIMEDecodeClick() {
  run("btnDeMIMEDecode");
}
void TForm1::btnDeUUDecodeClick() {
  run("btnDeUUDecode");
}
void TForm1::btnDeXXDecodeClick() {
  run("btnDeXXDecode");
}
void TForm1::btnDeNotHexClick() {
  run("btnDeNotHex");
}
void TForm1::btnDeXORKeyHexClick() {
  run("btnDeXORKeyHex");
}
void TForm1::btnDeClick() {
  run("btnDe");
}
void TForm1::BitBtn18Click() {
  run("BitBtn18");
}
void TForm1::BitBtn17Click() {
  run("BitBtn17");
}
void TForm1::BitBtn15Click() {
  run("BitBtn15");
}
void TForm1::BitBtn16Click() {
  run("BitBtn16");
}

}  // namespace zelvora
