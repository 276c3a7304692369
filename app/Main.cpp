#include "app/Main.h"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <new>
#include <optional>
#include <variant>

#include "BuildSettings.h"
#include "app/AccessibleFrames.h"
#include "app/BusyCursor.h"
#include "app/CommandFinder.h"
#include "app/FailureWords.h"
#include "app/FileCommand.h"
#include "app/FileDialogs.h"
#include "app/LostCharacters.h"
#include "app/PaneBytes.h"
#include "app/PaneFiles.h"
#include "app/Placement.h"
#include "app/RefusedCharacter.h"
#include "app/WindowKeys.h"
#include "app/about/About.h"
#include "app/common/Contrast.h"
#include "app/common/Dialogs.h"
#include "app/textview/TextPane.h"
#include "codecs/CodePage.h"
#include "codecs/Progress.h"
#include "codecs/TextCharset.h"
#include "ui_Main.h"

namespace zelvora {
namespace {

constexpr std::uint16_t kKeyA = 0x41;
// The units in which the steps of opening a file count their progress (Progress.h's parts).
constexpr std::size_t kProgressUnits = std::size_t{1} << 20;
// The code handed to the key handlers for a key that has no one-byte code.
constexpr std::uint16_t kOtherKey = 0xFFFF;
// Text on a background the layout fixes reads at least this well.
constexpr double kTextContrast = 4.5;
// The last-job strip's labels are small Hangul whose thin strokes are painted well lighter than
// their colour on the strip's near-white: text of 7:1 (#575757) is painted #81-#9F, about 3.2:1.
// At 18:1 the strokes reach about 5.9:1. Black on the strip is 20.6:1.
constexpr double kStripTextContrast = 18.0;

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

// Enter or Return, with no modifier but the keypad's, on a focused button presses it, as Space
// does. A held key presses it once.
bool pressesButton(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && !key.isAutoRepeat() &&
         (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The outer frame of a window before the window system has framed it: the layout's outer size
// (800 x 601) around its client area (784 x 562).
const QMargins kDesignedFrame(8, 31, 8, 8);

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TForm1>()),
      environment_(MakeEnvironment(DefaultRc4Key())) {
  InstallAccessibleFrames();
  ui_->setupUi(this);
  designedClient_ = size();
  keyColour_ = ui_->edtXORKey->palette().color(QPalette::Active, QPalette::Text);
  for (TextPane* pane : {ui_->mmEncode, ui_->mmDecode}) {
    pane->installEventFilter(this);
    // What a pane shows is what the commands read: a character the code page lacks shows as
    // "?" the moment it enters.
    pane->setInputFilter(ToPaneCharacters);
    addFileActions(*pane);
  }
  for (QPushButton* button : findChildren<QPushButton*>()) {
    button->installEventFilter(this);
    button->setAcceptDrops(true);
  }
  connectCommandButtons();
  for (QWidget* panel : {ui_->Panel1, ui_->Panel2}) {
    panel->setBackgroundRole(QPalette::Button);
    panel->setForegroundRole(QPalette::ButtonText);
  }
  applyFixedColours();
  keys_ = new WindowKeys(*this, *ui_->mmEncode, *ui_->mmDecode);
  finder_ = new CommandFinder(
      *this, [this](const Command& command) { runCommand(command); },
      [this] { return identifyLowerPane(); },
      [this](const Command& command, bool toFile) { askAndRunOnFile(command, toFile); });
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::Key_F1)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, finder_, &CommandFinder::open);
  }
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  placeOnScreen(kDesignedFrame);
  ui_->edtXORKey->setText(fromUtf8(kDefaultKeyField));
  ui_->mmEncode->setFocus();
}

void TForm1::placeOnScreen(const QMargins& frame) {
  QScreen* screen = QGuiApplication::screenAt(kDesignedPlace);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    move(kDesignedPlace);
    return;
  }
  QRect area = screen->availableGeometry();
  // On a scaled screen the frame, the area and the window's place are each rounded to whole
  // pixels of the window's coordinates, and together they can put the frame a screen pixel
  // beyond the area's edge (the frame's 1 screen pixel is 1 or 0 at 1.5 times): the window keeps
  // one pixel of its coordinates away from the edges there.
  if (devicePixelRatioF() != 1.0) area.adjust(1, 1, -1, -1);
  const QSize client = FittingClient(designedClient_, frame, area.size());
  if (size() != client) resize(client);
  move(KeepWhole(QRect(kDesignedPlace, client.grownBy(frame)), area));
}

void TForm1::placeInRealFrame() {
  if (placedWithFrame_ || windowHandle() == nullptr || !isVisible()) return;
  // Until the window system has framed the window its frame reads as none.
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;
  placedWithFrame_ = true;
  placeOnScreen(frame);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Some platforms frame a window as it is shown, others only later (an X window manager
  // reparents it and then moves it): the window is placed again once, when its frame is known.
  QTimer::singleShot(0, this, [this] { placeInRealFrame(); });
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  placeInRealFrame();
}

void TForm1::applyFixedColours() {
  const QPalette& own = palette();
  // The last-job strip is near-white whatever the palette: its labels' text reads on it.
  QPalette strip = ui_->Panel3->palette();
  const QColor stripBackground = strip.color(QPalette::Window);
  const QColor text = own.color(QPalette::WindowText);
  strip.setColor(QPalette::WindowText, ReadableOn(text, stripBackground, kStripTextContrast));
  ui_->Panel3->setPalette(strip);
  // The key field's red, as near to the layout's as reads on the field's background, which is
  // the window's (the field is told of a new palette only after the window).
  QPalette key = ui_->edtXORKey->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    key.setColor(group, QPalette::Text,
                 ReadableOn(keyColour_, own.color(group, QPalette::Base), kTextContrast));
  }
  ui_->edtXORKey->setPalette(key);
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The key field's colour is known once the description has been built.
  if (event->type() == QEvent::PaletteChange && keyColour_.isValid()) applyFixedColours();
}

void TForm1::runCommand(const Command& command) {
  {
    // A long command shows the wait cursor; the dialogs it opens pause it.
    BusyCursor busy;
    InputBlock block(*this);
    running_ = &command;
    wait_.begin(fromUtf8(command.caption));
    struct Ended {
      TForm1& form;
      ~Ended() {
        form.wait_.end();
        form.running_ = nullptr;
        form.heldSource_ = ByteBlock();
        form.releasedSource_ = ByteBlock();
      }
    } ended{*this};
    RunCommand(command, *this, environment_);
  }
  offerWholeResult();
  closeIfAsked();
}

void TForm1::closeIfAsked() {
  if (!closeWhenDone_) return;
  closeWhenDone_ = false;
  close();
}

void TForm1::runTransformation(const std::function<void()>& work) {
  wait_.run(work);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (wait_.running()) {
    // The command is cancelled, changes nothing, and the window closes once it has ended.
    closeWhenDone_ = true;
    wait_.cancel();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TForm1::connectCommandButtons() {
  for (const Command& row : CommandTable()) {
    auto* button = findChild<QPushButton*>(fromUtf8(row.button));
    // Every row has its button in the layout (Main_test holds the two to each other).
    if (button == nullptr) continue;
    connect(button, &QPushButton::clicked, this, [this, &row] { runCommand(row); });
  }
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

std::string_view TForm1::holdSource(Pane pane) {
  const TextPane& source = paneWidget(pane);
  wait_.run([&] { heldSource_ = ReadPaneBytes(source); }, false);
  return heldSource_.view();
}

void TForm1::releaseSource(std::size_t) {
  releasedSource_ = std::move(heldSource_);
}

void TForm1::writeTarget(Pane pane, std::string_view bytes) {
  writePane(pane, bytes);
  commandWrote(pane);
}

void TForm1::commandWrote(Pane pane) {
  const std::string_view command = running_ != nullptr ? running_->name : std::string_view();
  originOf(paneWidget(pane)) = {
      command.empty() ? QString() : fromUtf8(command) + QStringLiteral(".txt"), {}};
  keys_->commandWrote(paneWidget(pane));
}

// The text is built on the worker, which first frees the source; the pane takes it here.
// A result with a zero byte is kept whole, for offerWholeResult(), while the pane takes the bytes
// before it.
void TForm1::writeWholeTarget(Pane pane, std::string&& bytes) {
  PaneWrite write(paneWidget(pane));
  std::size_t zero = std::string::npos;
  wait_.run(
      [&] {
        releasedSource_ = ByteBlock();
        zero = bytes.find('\0');
        if (zero == std::string::npos) {
          write.prepare(std::move(bytes));
        } else {
          write.prepare(std::string_view(bytes).substr(0, zero));
        }
      },
      false);
  finishWrite(write);
  if (zero != std::string::npos && running_ != nullptr) {
    cutResult_ = CutResult{std::move(bytes), zero, fromUtf8(running_->caption),
                           fromUtf8(running_->name) + QStringLiteral(".bin")};
  }
  commandWrote(pane);
}

void TForm1::finishWrite(PaneWrite& write) {
  TextContent unkept = write.finish();
  if (unkept.text.isEmpty()) return;
  // The pane holds its new text now: a Cancel while the text it gave up is freed comes too late
  // to change anything, so what follows the write (the last-job line) goes on.
  try {
    wait_.run([&] { unkept = TextContent(); }, false);
  } catch (const Cancelled&) {
  }
}

std::optional<Identification> TForm1::identifyLowerPane() {
  const std::string start = ReadPaneStart(*ui_->mmDecode, kIdentifiedBytes + 1);
  if (start.empty()) return std::nullopt;
  environment_.keyField = readKeyField();
  Identification found;
  try {
    wait_.run([&] { found = IdentifyText(start, environment_); }, false);
  } catch (const Cancelled&) {
    return std::nullopt;
  }
  return found;
}

std::string TForm1::readKeyField() {
  return Utf16ToCodePage(ui_->edtXORKey->text().toStdU16String());
}

void TForm1::showMessage(std::string_view utf8) {
  wait_.hideDialog();
  BusyCursor::Pause pause;
  ShowMessageDialog(fromUtf8(utf8));
}

void TForm1::showFailure(const Failure& failure) {
  if (std::holds_alternative<Cancellation>(failure)) return;
  wait_.hideDialog();
  BusyCursor::Pause pause;
  if (const auto* refusal = std::get_if<Refusal>(&failure)) {
    selectRefused(*refusal);
    ShowMessageDialog(FailureWords(failure));
  } else {
    ShowErrorBox(FailureWords(failure));
  }
}

void TForm1::selectRefused(const Refusal& refusal) {
  // A command on a file holds no pane's text: it has nothing to select.
  if (running_ == nullptr || heldSource_.size() == 0) return;
  std::optional<qsizetype> at;
  try {
    wait_.run([&] { at = RefusedCharacter(refusal, heldSource_.view()); }, false);
  } catch (const Cancelled&) {
    return;
  } catch (const std::bad_alloc&) {
    return;
  }
  if (!at) return;
  TextPane& pane = paneWidget(running_->source);
  pane.setSelection(*at, *at + 1);
  pane.ensureCursorVisible();
  // The selection shows while the pane has the focus, and what is typed then replaces it.
  pane.setFocus(Qt::OtherFocusReason);
}

void TForm1::setLastJob(std::string_view utf8) {
  const QString text = fromUtf8(utf8);
  if (ui_->lblLastJob->text() == text) {
    // The label tells assistive tools of a new text only; a command run again is told too.
    QAccessibleEvent again(ui_->lblLastJob, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&again);
    return;
  }
  ui_->lblLastJob->setText(text);
}

void TForm1::showAbout() {
  BusyCursor::Pause pause;
  if (frmAbout != nullptr) frmAbout->showModalOver(this);
}

void TForm1::closeWindow() {
  close();
}

void TForm1::openHomepage() {
  BusyCursor::Pause pause;
  OpenWebAddress(QUrl(fromUtf8(settings::kHomepage)));
}

void TForm1::addFileActions(TextPane& pane) {
  auto* open = new QAction(tr("&Open File..."), this);
  auto* save = new QAction(tr("&Save As..."), this);
  open->setObjectName(pane.objectName() + QStringLiteral("Open"));
  save->setObjectName(pane.objectName() + QStringLiteral("Save"));
  // Queued: the action is triggered from inside the menu's own key or mouse handling, and the
  // menu is gone once the dialog returns.
  connect(open, &QAction::triggered, this, [this, &pane] {
    QMetaObject::invokeMethod(
        this, [this, &pane] { askAndOpen(pane); }, Qt::QueuedConnection);
  });
  connect(save, &QAction::triggered, this, [this, &pane] {
    QMetaObject::invokeMethod(
        this, [this, &pane] { askAndSave(pane); }, Qt::QueuedConnection);
  });
  pane.setExtraContextMenuActions({open, save});
  // Queued too: the drop has been answered (as a copy) before the file is read.
  connect(
      &pane, &TextPane::filesDropped, this,
      [this, &pane](const QList<QUrl>& files) { filesDropped(pane, files); }, Qt::QueuedConnection);
}

TForm1::PaneOrigin& TForm1::originOf(const TextPane& pane) {
  return &pane == ui_->mmDecode ? lowerOrigin_ : upperOrigin_;
}

void TForm1::askAndOpen(TextPane& pane) {
  const std::optional<FileToOpen> chosen = AskFileToOpen(this, lastFolder_);
  if (!chosen) return;
  lastFolder_ = QFileInfo(chosen->path).absolutePath();
  loadFile(pane, chosen->path, chosen->charset);
}

void TForm1::askAndSave(TextPane& pane) {
  const PaneOrigin& origin = originOf(pane);
  QString name = origin.fileName.isEmpty() ? QStringLiteral("text.txt") : origin.fileName;
  if (origin.lostCharacters) name = FreeFileName(lastFolder_, name);
  const QString suggested = lastFolder_.isEmpty() ? name : QDir(lastFolder_).filePath(name);
  const std::optional<FileToSave> chosen = AskFileToSave(
      this, suggested, origin.encoding.value_or(FileEncoding{LocaleCharset(), LineBreaks::lf}));
  if (!chosen) return;
  lastFolder_ = QFileInfo(chosen->path).absolutePath();
  saveFile(pane, chosen->path, chosen->encoding);
}

void TForm1::filesDropped(TextPane& pane, const QList<QUrl>& files) {
  if (files.size() != 1 || !files.front().isLocalFile()) {
    ShowErrorBox(tr("Drop one file at a time on a pane (%1 were dropped).").arg(files.size()));
    return;
  }
  loadFile(pane, files.front().toLocalFile());
}

void TForm1::runFileWork(const QString& caption, const std::function<void()>& steps) {
  BusyCursor busy;
  InputBlock block(*this);
  wait_.begin(caption);
  struct Ended {
    CommandWait& wait;
    ~Ended() { wait.end(); }
  } ended{wait_};
  steps();
}

void TForm1::loadFile(TextPane& pane, const QString& path, const std::string& charset) {
  const QFileInfo info(path);
  const QString name = info.absoluteFilePath();
  try {
    OpenedFile opened;
    runFileWork(tr("Open File %1").arg(info.fileName()), [&] {
      // The file is read and its text built and measured on the worker; the pane takes it here,
      // as one write of its history.
      PaneWrite write(pane);
      wait_.run([&] {
        {
          const ProgressPart reading(0, 2, kProgressUnits);
          opened = OpenFileForPane(path, charset);
        }
        const ProgressPart building(1, 2, kProgressUnits);
        if (opened.refusal.isEmpty()) write.prepare(std::move(opened.bytes));
      });
      if (!opened.refusal.isEmpty()) return;
      finishWrite(write);
      originOf(pane) = {info.fileName(), opened.encoding, opened.replaced.count > 0};
      lastFolder_ = info.absolutePath();
    });
    if (!opened.refusal.isEmpty()) {
      ShowErrorBox(tr("%1 cannot be opened in the pane: %2.").arg(name, opened.refusal));
    } else if (opened.replaced.count > 0) {
      ShowMessageDialog(LostCharactersNotice(name, opened.replaced));
    }
  } catch (const Cancelled&) {
    // The pane is as it was.
  } catch (const std::bad_alloc&) {
    ShowErrorBox(tr("Not enough memory to open %1 (%2 bytes) in the pane.")
                     .arg(name, ByteCount(static_cast<std::size_t>(info.size()))));
  }
  closeIfAsked();
}

void TForm1::saveFile(TextPane& pane, const QString& path,
                      const std::optional<FileEncoding>& encoding) {
  const QFileInfo info(path);
  const FileEncoding how = encoding.value_or(
      originOf(pane).encoding.value_or(FileEncoding{LocaleCharset(), LineBreaks::lf}));
  // The pane is read on the worker, as a command's source is: its text does not change
  // meanwhile.
  const bool placed = writeFileTelling(info, tr("not enough memory to read the pane's text"),
                                       [&] { return SavePaneToFile(path, pane, how); });
  if (placed) originOf(pane) = {info.fileName(), how};
  closeIfAsked();
}

bool TForm1::writeFileTelling(const QFileInfo& info, const QString& noMemory,
                              const std::function<FileWrite()>& write) {
  const QString name = info.absoluteFilePath();
  const bool existed = info.exists();
  FileWrite written;
  bool placed = false;
  try {
    runFileWork(tr("Save As %1").arg(info.fileName()), [&] {
      wait_.run([&] {
        written = write();
        placed = written.failure.isEmpty();
      });
    });
  } catch (const Cancelled&) {
    // A Cancel that came after the file was in place changes nothing: the file is saved.
    if (!placed) return false;
  } catch (const std::bad_alloc&) {
    written.failure = noMemory;
  }
  const QString& failure = written.failure;
  if (!failure.isEmpty()) {
    ShowErrorBox(existed
                     ? tr("%1 was not saved: %2. The file was left as it was.").arg(name, failure)
                     : tr("%1 was not saved: %2. No file was made.").arg(name, failure));
    return false;
  }
  lastFolder_ = info.absolutePath();
  if (!written.note.isEmpty()) ShowMessageDialog(written.note);
  return true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == ui_->mmEncode || watched == ui_->mmDecode)) {
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int qtKey = keyEvent->key();
    std::uint16_t key = qtKey >= 0 && qtKey < 0x100 ? static_cast<std::uint16_t>(qtKey) : kOtherKey;
    const std::uint16_t given = key;  // 0 for an event that carries text but no key
    if (watched == ui_->mmEncode) {
      mmEncodeKeyDown(*ui_->mmEncode, key, keyEvent->modifiers());
    } else {
      mmDecodeKeyDown(*ui_->mmDecode, key, keyEvent->modifiers());
    }
    if (key == 0 && given != 0) return true;
  }
  if (auto* dropped = qobject_cast<QPushButton*>(watched); dropped && buttonDrop(*dropped, event)) {
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button != nullptr && pressesButton(*static_cast<QKeyEvent*>(event))) {
      button->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::mmEncodeKeyDown(TextPane& sender, std::uint16_t& key, Qt::KeyboardModifiers shift) {
  selectAllOnCtrlA(sender, key, shift);
}

void TForm1::mmDecodeKeyDown(TextPane& sender, std::uint16_t& key, Qt::KeyboardModifiers shift) {
  selectAllOnCtrlA(sender, key, shift);
}

}  // namespace zelvora
