// The main window as a desktop program, offscreen (the panes' files are Files_test's): what enters
// a pane becoming the code page's characters, Enter on a button, the group frames' captions and
// lines, text that reads under a dark palette, what assistive tools are told, the focus on a
// button, and the names that pair the window with its desktop entry.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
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
#include "app/PaneBytes.h"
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

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

class DesktopTest : public QObject, WindowFixture {
  Q_OBJECT

 private Q_SLOTS:
  void init() { QVERIFY(openWindows()); }

  void cleanup() {
    switchPalette(QPalette());
    closeWindows();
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
