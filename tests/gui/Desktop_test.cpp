// The main window as a desktop program, offscreen: files into and out of the panes, what enters a
// pane becoming the code page's characters, Enter on a button, the group frames' captions and
// lines, text that reads under a dark palette, what assistive tools are told, the focus on a
// button, and the names that pair the window with its desktop entry.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "app/Application.h"
#include "app/Main.h"
#include "app/PaneText.h"
#include "app/about/About.h"
#include "app/common/Contrast.h"
#include "app/common/FormStyle.h"
#include "app/textview/TextPane.h"
#include "commands/ApplicationTitle.h"
#include "tests/gui/DialogWatcher.h"
#include "tests/gui/WindowFixture.h"

using namespace zelvora;

namespace {

// A dark palette as desktops ship them (light text on dark grey).
QPalette darkPalette() {
  QPalette p;
  const std::pair<QPalette::ColorRole, QColor> roles[] = {
      {QPalette::Window, QColor(0x2A, 0x2E, 0x32)},
      {QPalette::WindowText, QColor(0xFC, 0xFC, 0xFC)},
      {QPalette::Base, QColor(0x1B, 0x1E, 0x20)},
      {QPalette::AlternateBase, QColor(0x23, 0x26, 0x29)},
      {QPalette::Text, QColor(0xFC, 0xFC, 0xFC)},
      {QPalette::Button, QColor(0x31, 0x36, 0x3B)},
      {QPalette::ButtonText, QColor(0xFC, 0xFC, 0xFC)},
      {QPalette::Light, QColor(0x40, 0x46, 0x4C)},
      {QPalette::Midlight, QColor(0x36, 0x3B, 0x40)},
      {QPalette::Mid, QColor(0x1F, 0x22, 0x25)},
      {QPalette::Dark, QColor(0x14, 0x16, 0x18)},
      {QPalette::Shadow, QColor(0x0A, 0x0B, 0x0C)},
      {QPalette::Highlight, QColor(0x3D, 0xAE, 0xE9)},
      {QPalette::HighlightedText, QColor(0xFC, 0xFC, 0xFC)},
  };
  for (const auto& [role, colour] : roles) p.setColor(role, colour);
  return p;
}

// Makes `palette` the application's while the windows are open, as a desktop's switch of colour
// scheme does: the application tells its windows (the toolkit does so only from its event loop,
// which the tests do not run).
void switchPalette(const QPalette& palette) {
  QApplication::setPalette(palette);
  QEvent changed(QEvent::ApplicationPaletteChange);
  for (QWidget* window : QApplication::topLevelWidgets()) QApplication::sendEvent(window, &changed);
}

// The colour painted behind a widget: its own background when it fills it, else its parent's.
QColor backgroundOf(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (w->autoFillBackground() || w->isWindow()) return w->palette().color(w->backgroundRole());
  }
  return {};
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
  return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

class DesktopTest : public QObject, WindowFixture {
  Q_OBJECT

 private:
  QTemporaryDir folder_;

  QString path(const char* name) { return folder_.filePath(QString::fromLatin1(name)); }

  // Opens the pane's context menu as a right click does and picks the entry; `answer` fills in
  // the file dialog that the entry opens and accepts it. Returns the message boxes seen.
  std::vector<SeenDialog> pickFromMenu(TextPane* pane, const QString& entry,
                                       const QString& answer) {
    QTimer fill;
    fill.setInterval(5);
    QObject::connect(&fill, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        dialog->selectFile(answer);
        static_cast<QDialog*>(dialog)->accept();
      }
    });
    fill.start();
    return AcceptDialogs([&] {
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                              pane->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(pane->viewport(), &event);
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu != nullptr);
      QAction* picked = nullptr;
      for (QAction* action : menu->actions()) {
        if (action->text() == entry) picked = action;
      }
      QVERIFY2(picked != nullptr, qPrintable(entry));
      menu->close();
      picked->trigger();
    });
  }

 private Q_SLOTS:
  void initTestCase() { QVERIFY(folder_.isValid()); }

  void init() { QVERIFY(openWindows()); }

  void cleanup() {
    switchPalette(QPalette());
    closeWindows();
  }

  // A file's bytes become the pane's text as a command's result would; read back, they are the
  // same bytes, except that every line break reads as CR LF. Opening is no command: the
  // last-job line stays.
  void openingAFileWritesItsBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("readBack");
    QTest::newRow("Korean in the code page, CR LF lines")
        << QByteArray("a\r\n\xC7\xD1\xB0\xA1\r\n") << QByteArray("a\r\n\xC7\xD1\xB0\xA1\r\n");
    QTest::newRow("LF lines") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("bytes of no character")
        << QByteArray("\x80\xFFx\xC7") << QByteArray("\x80\xFFx\xC7");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
  }
  void openingAFileWritesItsBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, readBack);
    writeFile(path("in.txt"), bytes);
    upper()->setPlainText("old");
    const auto seen = pickFromMenu(upper(), "Open File...", path("in.txt"));
    QCOMPARE(seen.size(), 0u);
    QCOMPARE(QByteArray::fromStdString(ReadPane(*upper())), readBack);
    QCOMPARE(lastJob(), kLastJobAtStartText);
  }

  // A file dropped on a pane opens in that pane.
  void droppedFileOpensInThePane() {
    writeFile(path("dropped.txt"), "dropped\r\ntext");
    lower()->setPlainText("old");
    const auto seen = AcceptDialogs(
        [&] { emit lower()->filesDropped({QUrl::fromLocalFile(path("dropped.txt"))}); });
    QCOMPARE(seen.size(), 0u);
    QCOMPARE(ReadPane(*lower()), std::string("dropped\r\ntext"));
    QCOMPARE(upper()->toPlainText(), QString());
  }

  // What a pane cannot take is refused by name and reason, and the pane stays as it was.
  void refusedFilesLeaveThePane_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a zero byte") << "zero.bin"
                                 << "it holds a zero byte at offset 3, and a pane's text ends at "
                                    "its first zero byte.";
    QTest::newRow("a folder") << "folder"
                              << "it is a folder, not a file.";
    QTest::newRow("a named pipe") << "pipe"
                                  << "it is not a regular file.";
    QTest::newRow("over 1 GiB") << "huge.bin"
                                << "it holds 1,073,741,825 bytes, more than the 1 GiB a pane "
                                   "takes.";
    QTest::newRow("no such file") << "missing.txt"
                                  << "No such file or directory.";
  }
  void refusedFilesLeaveThePane() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString file = folder_.filePath(name);
    writeFile(folder_.filePath("zero.bin"), QByteArray("abc\0def", 7));
    QDir(folder_.path()).mkpath("folder");
    ::mkfifo(QFile::encodeName(folder_.filePath("pipe")).constData(), 0600);
    {
      QFile huge(folder_.filePath("huge.bin"));  // sparse: takes no room on the disk
      QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize((qint64{1} << 30) + 1));
    }
    upper()->setPlainText("keep me");
    const auto seen =
        AcceptDialogs([&] { emit upper()->filesDropped({QUrl::fromLocalFile(file)}); });
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(seen[0].text, file + " cannot be opened in the pane: " + reason);
    QCOMPARE(upper()->toPlainText(), QString("keep me"));
    QCOMPARE(lastJob(), kLastJobAtStartText);
  }

  void severalDroppedFilesAreRefused() {
    upper()->setPlainText("keep me");
    const auto seen = AcceptDialogs([&] {
      emit upper()->filesDropped(
          {QUrl::fromLocalFile(path("a.txt")), QUrl::fromLocalFile(path("b.txt"))});
    });
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, QString("Drop one file at a time on a pane (2 were dropped)."));
    QCOMPARE(upper()->toPlainText(), QString("keep me"));
  }

  // "Save As..." writes the bytes the commands read, lines joined by CR LF, into a new file or
  // over an old one, which keeps its permissions, or through a link; no temporary file is left
  // behind.
  void saveAsWritesThePaneBytes() {
    const QString fresh = path("fresh.txt");
    upper()->setPlainText(QString::fromUtf8("한\nb"));
    const auto seen = pickFromMenu(upper(), "Save As...", fresh);
    QCOMPARE(seen.size(), 0u);
    QCOMPARE(readFile(fresh), QByteArray("\xC7\xD1\r\nb"));

    const QString target = path("saved.txt");
    writeFile(target, "old contents");
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    QCOMPARE(AcceptDialogs([&] { form_->saveFile(*upper(), target); }).size(), 0u);
    QCOMPARE(readFile(target), QByteArray("\xC7\xD1\r\nb"));
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(target).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 07777, 0640u);
    QCOMPARE(QDir(folder_.path()).entryList({".*"}, QDir::Hidden | QDir::Files), QStringList());
    QCOMPARE(lastJob(), kLastJobAtStartText);

    // Through a link to a file yet to be made: the file is made, and the link stays a link.
    const QString link = path("link.txt");
    QVERIFY(QFile::link(path("made-through-link.txt"), link));
    QCOMPARE(AcceptDialogs([&] { form_->saveFile(*upper(), link); }).size(), 0u);
    QCOMPARE(readFile(path("made-through-link.txt")), QByteArray("\xC7\xD1\r\nb"));
    QVERIFY(QFileInfo(link).isSymLink());
  }

  // A write that fails half-way (the file-size limit stops it) says why, leaves the old file
  // whole and removes its temporary file; so does a folder that does not exist.
  void failedSaveLeavesTheOldFile() {
    const QString target = path("kept.txt");
    writeFile(target, "old contents");
    lower()->setPlainText(QString(100000, 'x'));
    struct rlimit old {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    const auto seen = AcceptDialogs([&] { form_->saveFile(*lower(), target); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, target + " was not saved: File too large. The file was left as it was.");
    QCOMPARE(readFile(target), QByteArray("old contents"));
    QCOMPARE(QDir(folder_.path()).entryList({".*"}, QDir::Hidden | QDir::Files), QStringList());

    const QString nowhere = path("no-such-folder/new.txt");
    const auto told = AcceptDialogs([&] { form_->saveFile(*lower(), nowhere); });
    QCOMPARE(told.size(), 1u);
    QCOMPARE(told[0].text,
             nowhere + " was not saved: No such file or directory. The file was left as it was.");
  }

  // A character the code page lacks becomes "?" as it enters a pane, however it enters.
  void enteringTextBecomesTheCodePageCharacters_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("typed") << 0;
    QTest::newRow("pasted") << 1;
    QTest::newRow("committed by an input method") << 2;
    QTest::newRow("typed with no key code") << 3;
  }
  void enteringTextBecomesTheCodePageCharacters() {
    QFETCH(int, way);
    const QString entered = QString::fromUtf8("é—한a");
    TextPane* pane = lower();
    pane->setFocus();
    QTRY_VERIFY(pane->hasFocus());
    switch (way) {
      case 0:
        // As a keyboard with each character types it: the key code is the character's upper
        // case.
        for (const QChar c : entered) {
          QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
          QApplication::sendEvent(pane, &press);
        }
        break;
      case 3:
        // As some input methods send a character: text with no key code.
        for (const QChar c : entered) {
          QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
          QApplication::sendEvent(pane, &press);
        }
        break;
      case 1:
        QApplication::clipboard()->setText(entered);
        QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
        break;
      default: {
        QInputMethodEvent commit;
        commit.setCommitString(entered);
        QApplication::sendEvent(pane, &commit);
      }
    }
    QCOMPARE(pane->toPlainText(), QString::fromUtf8("??한a"));
    QCOMPARE(QByteArray::fromStdString(ReadPane(*pane)), QByteArray("??\xC7\xD1"
                                                                    "a"));
  }

  // Enter and Return press the focused button as Space does; with Ctrl or Shift they do not;
  // in a pane Enter stays a line break.
  void enterPressesTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("presses");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
  }
  void enterPressesTheFocusedButton() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, presses);
    upper()->setPlainText("Hello");
    auto* button = control<QPushButton>("btnEnBase64");
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(lower()->toPlainText(), presses ? QString("SGVsbG8=") : QString());

    upper()->setFocus();
    QTRY_VERIFY(upper()->hasFocus());
    upper()->setCursorPosition(5);
    QTest::keyClick(upper(), Qt::Key_Return);
    QCOMPARE(ReadPane(*upper()), std::string("Hello\r\n"));
  }

  // Each frame's caption is set into its frame line at the top left, the line is etched (its
  // dark tone 3:1 on the window at least, its light tone beside it), and the panels lie on the
  // upper borders as the frames' titles. In the light and in a dark palette.
  void frameCaptionsSitInTheFrameLine_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
  }
  void frameCaptionsSitInTheFrameLine() {
    QFETCH(bool, dark);
    if (dark) switchPalette(darkPalette());
    for (const auto& [frameName, panelName] :
         {std::pair{"grbEncode", "Panel1"}, std::pair{"grbDecode", "Panel2"}}) {
      auto* frame = control<QGroupBox>(frameName);
      const QImage image = frame->grab().toImage();
      const QColor shadow = FrameShadow(frame->palette());
      const QColor highlight = FrameHighlight(frame->palette());
      const QColor window = frame->palette().color(QPalette::Window);
      QVERIFY(ContrastRatio(shadow, window) >= 3.0);
      // The line's row: the first one in the shadow's colour at the right end of the frame.
      const int x = image.width() - 4;
      int line = -1;
      for (int y = 0; y < image.height() / 2 && line < 0; ++y) {
        if (image.pixelColor(x, y) == shadow) line = y;
      }
      QVERIFY2(line > 0, frameName);
      QCOMPARE(image.pixelColor(x, line + 1), highlight);
      QCOMPARE(image.pixelColor(x, line - 1), window);
      // The caption: text pixels (neither the window's colour nor the line's) above and below the
      // line's row, left of where the caption ends, and no line drawn through it.
      const int captionEnd = 8 + frame->fontMetrics().horizontalAdvance(frame->title());
      bool above = false, below = false;
      int onTheLine = 0;
      for (int cx = 8; cx < captionEnd; ++cx) {
        for (int y = 0; y < line + 8; ++y) {
          const QColor c = image.pixelColor(cx, y);
          if (y == line && c == shadow) ++onTheLine;
          if (c != window && c != shadow && c != highlight) (y < line ? above : below) = true;
        }
      }
      QVERIFY2(above && below, frameName);
      QVERIFY2(onTheLine < (captionEnd - 8) / 4, frameName);     // no line through the caption
      QCOMPARE(image.pixelColor(captionEnd + 6, line), shadow);  // the line goes on after it
      // The panel covers the upper border where it lies.
      const QRect panel = control<QWidget>(panelName)->geometry();
      const int lineInParent = frame->y() + line;
      QVERIFY2(panel.top() < lineInParent && panel.bottom() > lineInParent + 1, panelName);
      QVERIFY(panel.left() > frame->x() && panel.right() < frame->geometry().right());
    }
  }

  // Every text on the window and on the About window reads at 4.5:1 at least, in the light
  // palette and in a dark one: the labels on the fixed near-white strip, the key field's red on
  // its field, the About window's link on its fixed white, and all that follows the palette.
  void textReadsUnderEveryPalette_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("fromTheStart");
    QTest::newRow("light palette") << false << true;
    QTest::newRow("dark palette switched to") << true << false;
    QTest::newRow("dark palette from the start") << true << true;
  }
  void textReadsUnderEveryPalette() {
    QFETCH(bool, dark);
    QFETCH(bool, fromTheStart);
    if (dark && fromTheStart) {
      closeWindows();
      QApplication::setPalette(darkPalette());
      QVERIFY(openWindows());
    } else if (dark) {
      switchPalette(darkPalette());
    }
    QCOMPARE(form_->palette().color(QPalette::Window),
             (dark ? darkPalette() : QPalette()).color(QPalette::Window));
    std::map<QString, double> ratios;
    for (QWidget* window :
         {static_cast<QWidget*>(form_.get()), static_cast<QWidget*>(about_.get())}) {
      for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) continue;  // the About picture
        ratios[window->objectName() + '.' + label->objectName()] =
            ContrastRatio(label->palette().color(label->foregroundRole()), backgroundOf(label));
      }
    }
    for (QGroupBox* frame : form_->findChildren<QGroupBox*>()) {
      ratios[frame->objectName()] = ContrastRatio(frame->palette().color(QPalette::WindowText),
                                                  frame->palette().color(QPalette::Window));
    }
    for (QPushButton* button : form_->findChildren<QPushButton*>()) {
      ratios[QStringLiteral("buttons")] = std::min(
          ratios.count(QStringLiteral("buttons")) ? ratios[QStringLiteral("buttons")] : 21.0,
          ContrastRatio(button->palette().color(QPalette::ButtonText),
                        button->palette().color(QPalette::Button)));
    }
    auto* key = control<QLineEdit>("edtXORKey");
    ratios[key->objectName()] =
        ContrastRatio(key->palette().color(QPalette::Text), key->palette().color(QPalette::Base));
    for (const auto& [name, ratio] : ratios) {
      qInfo("%s: %s %.2f:1", QTest::currentDataTag(), qPrintable(name), ratio);
      QVERIFY2(ratio >= 4.5, qPrintable(name + QString(" %1:1").arg(ratio, 0, 'f', 2)));
    }
    for (const char* name : {"Form1.Label1", "Form1.Label2", "Form1.lblLastJob", "Form1.Panel1",
                             "Form1.Panel2", "frmAbout.Label1", "frmAbout.Label2"}) {
      QVERIFY2(ratios.count(QString::fromLatin1(name)) == 1, name);
    }
    // The backgrounds the layout fixes stay fixed.
    QCOMPARE(backgroundOf(control<QLabel>("lblLastJob")), QColor(0xFD, 0xFD, 0xFD));
    QCOMPARE(backgroundOf(about_->findChild<QLabel*>("Label1")), QColor(255, 255, 255));
    // The key field keeps its red hue.
    QCOMPARE(key->palette().color(QPalette::Text).hslHue(), 0);
  }

  // The last-job strip's labels are painted, not just coloured, to read at 4.5:1 on the strip:
  // the typical pixel of their glyphs' strokes (the median of the pixels that differ from the
  // strip by more than 1.5:1, the faint edges left out), in the light palette and in a dark one.
  // Small Hangul has thin strokes, painted well lighter than the text's colour.
  void lastJobStripIsPaintedReadably_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
  }
  void lastJobStripIsPaintedReadably() {
    QFETCH(bool, dark);
    if (dark) switchPalette(darkPalette());
    form_->setLastJob("64진수 인코딩");
    for (const char* name : {"Label2", "lblLastJob"}) {
      auto* label = control<QLabel>(name);
      const QColor background = backgroundOf(label);
      const QImage image = label->grab().toImage();
      std::vector<double> strokes;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const double ratio = ContrastRatio(image.pixelColor(x, y), background);
          if (ratio > 1.5) strokes.push_back(ratio);
        }
      }
      QVERIFY2(strokes.size() > 50, name);
      std::nth_element(strokes.begin(), strokes.begin() + strokes.size() / 2, strokes.end());
      const double typical = strokes[strokes.size() / 2];
      qInfo("%s %s: strokes painted at %.2f:1", QTest::currentDataTag(), name, typical);
      QVERIFY2(typical >= 4.5, qPrintable(QString("%1 %2:1").arg(name).arg(typical, 0, 'f', 2)));
    }
  }

  // Assistive tools get the key field's name, tell the buttons whose captions repeat apart by
  // what they do and in which direction, and never meet the hidden Reserved button.
  void assistiveToolsTellControlsApart() {
    QAccessibleInterface* key =
        QAccessible::queryAccessibleInterface(control<QLineEdit>("edtXORKey"));
    QVERIFY(key != nullptr);
    QCOMPARE(key->text(QAccessible::Name), QString("XOR public key"));

    std::map<QString, QList<QPushButton*>> byCaption;
    for (QPushButton* button : form_->findChildren<QPushButton*>()) {
      if (!button->isHidden()) byCaption[button->text()].append(button);
    }
    QStringList repeated, descriptions;
    for (const auto& [caption, buttons] : byCaption) {
      if (buttons.size() < 2) continue;
      repeated << caption;
      for (QPushButton* button : buttons) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        const QString said = face->text(QAccessible::Description);
        descriptions << said;
        QVERIFY2(said.startsWith(caption + ": "), qPrintable(said));
        const bool encodes = button->objectName().startsWith("btnEn");
        const qsizetype upperAt = said.indexOf("the upper pane");
        const qsizetype lowerAt = said.indexOf("the lower pane");
        QVERIFY2(upperAt >= 0 && lowerAt >= 0, qPrintable(said));
        QVERIFY2(encodes == (upperAt < lowerAt), qPrintable(said));
      }
    }
    QCOMPARE(repeated, (QStringList{"NOT(hex)", "RC4", "Seed128", "URL", "UTF8", "XOR Key(B64)",
                                    "XOR Key(hex)"}));
    descriptions.removeDuplicates();
    QCOMPARE(descriptions.size(), 2 * repeated.size());

    // The whole tree from the window down.
    QList<QObject*> exposed;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* face) {
      exposed << face->object();
      for (int i = 0; i < face->childCount(); ++i) {
        if (QAccessibleInterface* child = face->child(i)) walk(child);
      }
    };
    walk(QAccessible::queryAccessibleInterface(form_.get()));
    QVERIFY(exposed.contains(control<QPushButton>("btnDeSeed128")));
    QVERIFY(exposed.contains(control<QLineEdit>("edtXORKey")));
    QVERIFY(!exposed.contains(control<QPushButton>("btnDeReserved")));
    QAccessibleInterface* group =
        QAccessible::queryAccessibleInterface(control<QGroupBox>("grbDecode"));
    QCOMPARE(group->text(QAccessible::Name), QString("plain text to be decoded"));
    QCOMPARE(group->role(), QAccessible::Grouping);
  }

  // A focused button shows a dotted rectangle inside its edge, in its text colour, 3:1 at least
  // on the button; without the focus the rectangle is not there.
  void focusOnAButtonIsDrawn_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
  }
  void focusOnAButtonIsDrawn() {
    QFETCH(bool, dark);
    if (dark) switchPalette(darkPalette());
    auto* button = control<QPushButton>("btnEnMD5");
    const QColor dots = button->palette().color(QPalette::ButtonText);
    QVERIFY(ContrastRatio(dots, button->palette().color(QPalette::Button)) >= 3.0);
    const auto dotsOnTheRing = [&] {
      const QImage image = button->grab().toImage();
      const QRect ring =
          button->rect().adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1);
      int count = 0;
      for (int x = ring.left(); x <= ring.right(); ++x) {
        count += image.pixelColor(x, ring.top()) == dots;
        count += image.pixelColor(x, ring.bottom()) == dots;
      }
      for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
        count += image.pixelColor(ring.left(), y) == dots;
        count += image.pixelColor(ring.right(), y) == dots;
      }
      return std::pair{count, 2 * (ring.width() + ring.height())};
    };
    upper()->setFocus();
    QTRY_VERIFY(upper()->hasFocus());
    const auto [without, perimeter] = dotsOnTheRing();
    button->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(button->hasFocus());
    const int with = dotsOnTheRing().first;
    QVERIFY2(without < perimeter / 10, qPrintable(QString::number(without)));
    QVERIFY2(with > perimeter * 4 / 10, qPrintable(QString("%1 of %2").arg(with).arg(perimeter)));
  }

  // The application names its desktop entry; the entry names the window class under which the
  // installed program's windows appear (its application title) and the icon.
  void desktopEntryPairsWithTheWindow() {
    const QString id = fromUtf8(settings::kDesktopId);
    QCOMPARE(QGuiApplication::desktopFileName(), id);
    const QString entry =
        QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../resources/") + id + QStringLiteral(".desktop");
    QVERIFY2(QFile::exists(entry), qPrintable(entry));
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup("Desktop Entry");
    QCOMPARE(desktop.value("StartupWMClass").toString(),
             QString::fromStdString(ApplicationTitle("/usr/bin/Zelvora")));
    QCOMPARE(desktop.value("Icon").toString(), QString("zelvora"));
  }
};

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TApplication application(argc, argv);
  DesktopTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "Desktop_test.moc"
