#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <vector>

#include "BuildSettings.h"
#include "app/about/About.h"

namespace {

using zelvora::TfrmAbout;

constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
const QString kDeveloperMessage = QStringLiteral("개발자 : Odrimel");

// One key going down and up, with the modifiers that its events report.
struct Stroke {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};
// The strokes typed during each showing of the window, one list per showing.
using Showings = std::vector<std::vector<Stroke>>;

std::vector<Stroke> letters(const char* text, Qt::KeyboardModifiers modifiers = kCtrlAlt) {
  std::vector<Stroke> strokes;
  for (const char* c = text; *c != '\0'; ++c) {
    strokes.push_back({static_cast<Qt::Key>(Qt::Key_A + (*c - 'A')), modifiers});
  }
  return strokes;
}

std::vector<Stroke> operator+(std::vector<Stroke> a, const std::vector<Stroke>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Qt::KeyboardModifiers modifierOf(int key) {
  switch (key) {
    case Qt::Key_Shift:
      return Qt::ShiftModifier;
    case Qt::Key_Control:
      return Qt::ControlModifier;
    case Qt::Key_Alt:
      return Qt::AltModifier;
    case Qt::Key_Meta:
      return Qt::MetaModifier;
    default:
      return Qt::NoModifier;
  }
}

// Sends a key's press or release to the window. A key event is built from the modifiers held
// before it, and a modifier key's event reports itself as changed (QKeyEvent::modifiers()), as
// the platform's events do.
void sendKey(QWidget& window, QEvent::Type type, int key, Qt::KeyboardModifiers before) {
  QKeyEvent event(type, key, before);
  QApplication::sendEvent(&window, &event);
}

// Sends each stroke as a press and a release that report exactly its modifiers.
void type(QWidget& window, const std::vector<Stroke>& strokes) {
  for (const Stroke& s : strokes) {
    const Qt::KeyboardModifiers before = s.modifiers ^ modifierOf(s.key);
    sendKey(window, QEvent::KeyPress, s.key, before);
    sendKey(window, QEvent::KeyRelease, s.key, s.modifiers);
  }
}

// Plays what a user's fingers do, in words: "C+" presses Ctrl and "C-" lets go of it (A Alt,
// S Shift, M the Meta key), a letter is pressed and let go with whatever is held.
void play(QWidget& window, const QString& script) {
  Qt::KeyboardModifiers held;
  for (const QString& word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (word.size() == 2) {
      const int key = word[0] == 'C'   ? Qt::Key_Control
                      : word[0] == 'A' ? Qt::Key_Alt
                      : word[0] == 'S' ? Qt::Key_Shift
                                       : Qt::Key_Meta;
      const bool press = word[1] == '+';
      sendKey(window, press ? QEvent::KeyPress : QEvent::KeyRelease, key, held);
      held ^= modifierOf(key);
    } else {
      const int key = Qt::Key_A + (word[0].unicode() - 'A');
      sendKey(window, QEvent::KeyPress, key, held);
      sendKey(window, QEvent::KeyRelease, key, held);
    }
  }
}

// What a message dialog showed, read while it was up.
struct Caught {
  QString text;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QPoint centre;
  QPoint screenCentre;
};

// Watches for a message dialog, reads it and presses its button, as a user would.
class MessageCatcher : public QObject {
 public:
  MessageCatcher() {
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start(5);
  }
  std::vector<Caught> caught;

 private:
  void poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    Caught c{box->text(),
             box->windowTitle(),
             box->icon(),
             {},
             box->frameGeometry().center(),
             box->screen()->availableGeometry().center()};
    for (QAbstractButton* b : box->buttons()) c.buttons << b->text();
    caught.push_back(c);
    box->buttons().first()->click();
  }
  QTimer timer_;
};

// Shows the window modally over mainWindow and runs steps while it is up; closes it afterwards
// if the steps left it open. Returns when the modal showing has ended.
void whileShown(TfrmAbout& frm, QWidget& mainWindow, const std::function<void()>& steps) {
  QTimer::singleShot(0, &frm, [&] {
    steps();
    if (frm.isVisible()) frm.close();
  });
  frm.showModalOver(&mainWindow);
}

// Records the addresses that the desktop would have opened.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

}  // namespace

Q_DECLARE_METATYPE(Showings)

class AboutTest : public QObject {
  Q_OBJECT

 private:
  QWidget mainWindow_;

 private slots:
  void initTestCase() {
    mainWindow_.move(537, 134);
    mainWindow_.resize(784, 562);
    mainWindow_.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow_));
  }

  void createdHidden() {
    TfrmAbout frm(&mainWindow_);
    QVERIFY(!frm.isVisible());
    QCOMPARE(frm.objectName(), QStringLiteral("frmAbout"));
  }

  void windowSettings() {
    TfrmAbout frm(&mainWindow_);
    QCOMPARE(frm.windowTitle(), QStringLiteral("About"));
    QCOMPARE(frm.size(), QSize(225, 196));
    QCOMPARE(frm.minimumSize(), QSize(225, 196));
    QCOMPARE(frm.maximumSize(), QSize(225, 196));
    QCOMPARE(frm.palette().color(QPalette::Window), QColor(255, 255, 255));
    QCOMPARE(frm.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(frm.font().pixelSize(), 11);
    const Qt::WindowFlags flags = frm.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QList<QSize> sizes = frm.windowIcon().availableSizes();
    std::sort(sizes.begin(), sizes.end(),
              [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{
                        {16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    for (const QSize& s : sizes) {
      QVERIFY(frm.windowIcon().pixmap(s).toImage().hasAlphaChannel());
    }
  }

  // The controls' places, fonts and colours, as the window's description gives them.
  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("text");
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    const QString homepage =
        QString::fromUtf8(zelvora::settings::kHomepage.data(), zelvora::settings::kHomepage.size());
    QTest::newRow("heading") << "Label2" << QRect(16, 8, 193, 17) << "Verdana" << 12 << true
                             << QColor(0, 128, 0) << "Quorvel Tollmere";
    QTest::newRow("picture") << "Image1" << QRect(24, 32, 180, 130) << "MS Sans Serif" << 11
                             << false << windowText << "";
    QTest::newRow("homepage link")
        << "Label1" << QRect(24, 168, 177, 16) << "Arial" << 13 << false << windowText << homepage;
  }

  void controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);
    QFETCH(QString, text);
    TfrmAbout frm(&mainWindow_);
    auto* control = frm.findChild<QLabel*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->font().family(), family);
    QCOMPARE(control->font().pixelSize(), pixelSize);
    QCOMPARE(control->font().bold(), bold);
    QCOMPARE(control->palette().color(QPalette::WindowText), colour);
    QCOMPARE(control->text(), text);
    if (!text.isEmpty())
      QCOMPARE(control->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  }

  void pictureAndLink() {
    TfrmAbout frm(&mainWindow_);
    auto* picture = frm.findChild<QLabel*>("Image1");
    QVERIFY(picture != nullptr);
    const QImage image = picture->pixmap().toImage();
    QCOMPARE(image.size(), QSize(256, 256));
    QVERIFY(!image.hasAlphaChannel());
    QVERIFY(picture->hasScaledContents());  // stretched into 180 x 130, aspect not kept
    auto* link = frm.findChild<QLabel*>("Label1");
    QVERIFY(link != nullptr);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
  }

  // The hidden sequence, key by key as the window's handler sees it; the expected number of
  // messages is worked out by hand from the rules: only keys with exactly Ctrl and Alt count, a
  // wrong one sends the position back to "Z" and is not taken as a new "Z", the position
  // survives closing and reopening.
  void keySequence_data() {
    QTest::addColumn<Showings>("showings");
    QTest::addColumn<int>("messages");
    const Stroke shiftU{Qt::Key_U, kCtrlAlt | Qt::ShiftModifier};
    QTest::newRow("the five letters") << Showings{letters("ZUNOV")} << 1;
    QTest::newRow("starts again after the message") << Showings{letters("ZUNOVZUNOV")} << 2;
    QTest::newRow("Shift also held: ignored, position kept")
        << Showings{letters("Z") + std::vector<Stroke>{shiftU} + letters("UNOV")} << 1;
    QTest::newRow("all five with Shift also held")
        << Showings{letters("ZUNOV", kCtrlAlt | Qt::ShiftModifier)} << 0;
    QTest::newRow("plain letter: ignored, position kept")
        << Showings{letters("Z") + letters("U", Qt::NoModifier) + letters("UNOV")} << 1;
    QTest::newRow("Ctrl alone: ignored, position kept")
        << Showings{letters("Z") + letters("U", Qt::ControlModifier) + letters("UNOV")} << 1;
    QTest::newRow("Alt alone: ignored, position kept")
        << Showings{letters("Z") + letters("U", Qt::AltModifier) + letters("UNOV")} << 1;
    QTest::newRow("all five with Ctrl alone")
        << Showings{letters("ZUNOV", Qt::ControlModifier)} << 0;
    QTest::newRow("double Z resets and is no new first letter") << Showings{letters("ZZUNOV")} << 0;
    QTest::newRow("a third Z starts again") << Showings{letters("ZZZUNOV")} << 1;
    QTest::newRow("wrong Z in the middle is not retried") << Showings{letters("ZUZUNOV")} << 0;
    QTest::newRow("wrong letter is not skipped") << Showings{letters("ZUNXOV")} << 0;
    QTest::newRow("Alt key reported under Ctrl+Alt is a wrong key")
        << Showings{letters("ZU") + std::vector<Stroke>{{Qt::Key_Alt, kCtrlAlt}} + letters("NOV")}
        << 0;
    QTest::newRow("Shift key reported under Shift+Ctrl+Alt is ignored")
        << Showings{letters("ZU") +
                    std::vector<Stroke>{{Qt::Key_Shift, kCtrlAlt | Qt::ShiftModifier}} +
                    letters("NOV")}
        << 1;
    QTest::newRow("begun, closed, reopened, finished")
        << Showings{letters("ZU"), letters("NOV")} << 1;
    QTest::newRow("reopening does not restart the sequence")
        << Showings{letters("ZU"), letters("ZUNOV")} << 0;
  }

  void keySequence() {
    QFETCH(Showings, showings);
    QFETCH(int, messages);
    TfrmAbout frm(&mainWindow_);
    MessageCatcher catcher;
    for (const auto& strokes : showings) {
      whileShown(frm, mainWindow_, [&] { type(frm, strokes); });
    }
    QCOMPARE(static_cast<int>(catcher.caught.size()), messages);
    for (const Caught& c : catcher.caught) QCOMPARE(c.text, kDeveloperMessage);
  }

  // The sequence as typed on a keyboard, modifier keys included. The press of the modifier that
  // completes Ctrl+Alt is itself a key under exactly Ctrl and Alt, so it sends the position back
  // to "Z": Ctrl and Alt are held down through the five letters.
  void typedOnKeyboard_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("messages");
    QTest::newRow("Ctrl, then Alt, held through the letters") << "C+ A+ Z U N O V A- C-" << 1;
    QTest::newRow("Alt, then Ctrl, held through the letters") << "A+ C+ Z U N O V C- A-" << 1;
    QTest::newRow("Alt let go and pressed again mid-way") << "C+ A+ Z U A- A+ N O V A- C-" << 0;
    QTest::newRow("Shift pressed and let go mid-way") << "C+ A+ Z U S+ S- N O V A- C-" << 1;
    QTest::newRow("Meta key pressed mid-way") << "C+ A+ Z U M+ M- N O V A- C-" << 0;
  }

  void typedOnKeyboard() {
    QFETCH(QString, script);
    QFETCH(int, messages);
    TfrmAbout frm(&mainWindow_);
    MessageCatcher catcher;
    whileShown(frm, mainWindow_, [&] { play(frm, script); });
    QCOMPARE(static_cast<int>(catcher.caught.size()), messages);
  }

  void messageDialog() {
    TfrmAbout frm(&mainWindow_);
    MessageCatcher catcher;
    bool openAfterMessage = false;
    whileShown(frm, mainWindow_, [&] {
      type(frm, letters("ZUNOV"));
      openAfterMessage = frm.isVisible();
    });
    QCOMPARE(catcher.caught.size(), std::size_t{1});
    const Caught& c = catcher.caught.front();
    QCOMPARE(c.text, kDeveloperMessage);
    QCOMPARE(c.title, QStringLiteral("Guiabout"));  // from the executable "GuiABOUT.tests"
    QCOMPARE(c.icon, QMessageBox::NoIcon);
    QCOMPARE(c.buttons, QStringList{QStringLiteral("OK")});
    QVERIFY2((c.centre - c.screenCentre).manhattanLength() <= 2, "centred on the screen");
    QVERIFY(openAfterMessage);
  }

  void escapeAndEnterDoNothing() {
    TfrmAbout frm(&mainWindow_);
    QStringList closedBy;
    whileShown(frm, mainWindow_, [&] {
      for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&frm, key);
        if (!frm.isVisible()) {
          closedBy << QKeySequence(key).toString();
          return;
        }
      }
    });
    QCOMPARE(closedBy, QStringList{});
  }

  void linkKeepsOpenPictureCloses() {
    TfrmAbout frm(&mainWindow_);
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    bool openAfterLink = false;
    bool closedByPicture = false;
    whileShown(frm, mainWindow_, [&] {
      QTest::mouseClick(frm.findChild<QLabel*>("Label1"), Qt::LeftButton);
      openAfterLink = frm.isVisible();
      QTest::mouseClick(frm.findChild<QLabel*>("Image1"), Qt::LeftButton);
      closedByPicture = !frm.isVisible();
    });
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    const QString homepage =
        QString::fromUtf8(zelvora::settings::kHomepage.data(), zelvora::settings::kHomepage.size());
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl(homepage)});
    QVERIFY(openAfterLink);
    QVERIFY(closedByPicture);
  }

  // The first showing centres the window over the main window's frame; the division rounds
  // toward zero (as C++ "/" does) and a negative place is raised to 0.
  void firstShowingCentred_data() {
    QTest::addColumn<QPoint>("mainPos");
    QTest::addColumn<QSize>("mainSize");
    QTest::addColumn<bool>("oddNegativeDifference");
    QTest::newRow("main window at its designed place")
        << QPoint(537, 134) << QSize(784, 562) << false;
    QTest::newRow("main narrower than the window by an odd amount")
        << QPoint(100, 150) << QSize(200, 171) << true;
    QTest::newRow("centred place off the top left")
        << QPoint(-400, -300) << QSize(100, 100) << false;
  }

  void firstShowingCentred() {
    QFETCH(QPoint, mainPos);
    QFETCH(QSize, mainSize);
    QFETCH(bool, oddNegativeDifference);
    QWidget main;
    main.move(mainPos);
    main.resize(mainSize);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    TfrmAbout frm(&main);
    QRect shown;
    whileShown(frm, main, [&] { shown = frm.frameGeometry(); });
    const QRect m = main.frameGeometry();
    if (oddNegativeDifference) QVERIFY((m.width() - shown.width()) % 2 == -1);
    const QPoint expected(std::max(0, m.x() + (m.width() - shown.width()) / 2),
                          std::max(0, m.y() + (m.height() - shown.height()) / 2));
    QCOMPARE(shown.topLeft(), expected);
  }

  void laterShowingKeepsPlace() {
    TfrmAbout frm(&mainWindow_);
    QPoint first;
    whileShown(frm, mainWindow_, [&] {
      first = frm.pos();
      frm.move(40, 30);  // the user drags it away
    });
    QVERIFY(first != QPoint(40, 30));
    QPoint second;
    whileShown(frm, mainWindow_, [&] { second = frm.pos(); });
    QCOMPARE(second, QPoint(40, 30));
  }
};

QTEST_MAIN(AboutTest)
#include "AboutTest.moc"
