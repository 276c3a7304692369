// Where the main window opens: at its designed place (537, 134) when it lies whole on the
// screen there, else moved the least that keeps it whole, and no larger than the screen leaves
// room for, its client area scrolling. First the rule over a table of frames and screen areas,
// then the real window on the offscreen screen this run was started with (CTest starts it once
// per screen of tests/gui/screens/, and at twice and one and a half times the scale).
// window_on_screen_test.sh checks the same under a real window manager.

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "app/Application.h"
#include "app/Main.h"
#include "app/Placement.h"

using namespace zelvora;

class PlacementTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Frames of 800 x 601 (the layout's outer size), worked out by hand.
  void keepWhole_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");
    const QRect designed(537, 134, 800, 601);
    QTest::newRow("fits: stays") << designed << QRect(0, 0, 1400, 900) << QPoint(537, 134);
    QTest::newRow("just fits on the right")
        << designed << QRect(0, 0, 1337, 735) << QPoint(537, 134);
    QTest::newRow("off the right of 1280 x 1024")
        << designed << QRect(0, 0, 1280, 1024) << QPoint(480, 134);
    QTest::newRow("off the right of 1024 x 768")
        << designed << QRect(0, 0, 1024, 768) << QPoint(224, 134);
    QTest::newRow("off the bottom") << designed << QRect(0, 0, 1400, 700) << QPoint(537, 99);
    QTest::newRow("taller than the area") << designed << QRect(0, 0, 1400, 500) << QPoint(537, 0);
    QTest::newRow("larger than the area") << designed << QRect(0, 0, 640, 480) << QPoint(0, 0);
    QTest::newRow("area below a top bar, right of a dock")
        << QRect(10, 10, 800, 601) << QRect(64, 32, 1216, 992) << QPoint(64, 32);
    QTest::newRow("larger than an area that does not start at 0")
        << designed << QRect(64, 32, 700, 500) << QPoint(64, 32);
    QTest::newRow("second screen to the right")
        << designed << QRect(1280, 0, 1920, 1080) << QPoint(1280, 134);
  }
  void keepWhole() {
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);
    QCOMPARE(KeepWhole(frame, area), expected);
  }

  // The real window on this run's screen: whole on it, at the place worked out by hand for that
  // screen with the offscreen platform's frame of 2 pixels on each side (788 x 566 outside; at
  // twice the scale the 2 pixels are 1 in the window's coordinates, 786 x 564). On a scaled
  // screen the window keeps 1 pixel of its coordinates away from the area's edges; at 1.5 times,
  // 1024 x 768 is 683 x 512 and the 2 pixels round to 1 again, so the window opens at (1, 1) in a
  // frame of 681 x 510 around a client area of 679 x 508, smaller than the layout's 784 x 562.
  void windowOpensWhole() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    struct Case {
      QSize area;
      qreal ratio;
      QPoint expected;
      QSize frame;
    };
    const Case cases[] = {
        {{1400, 900}, 1.0, {537, 134}, {788, 566}},  // the designed place
        {{1280, 1024}, 1.0, {492, 134}, {788, 566}}, {{1024, 768}, 1.0, {236, 134}, {788, 566}},
        {{1200, 675}, 2.0, {413, 110}, {786, 564}},  // 2400 x 1350 pixels at twice the scale
        {{683, 512}, 1.5, {1, 1}, {681, 510}},       // 1024 x 768 pixels at 1.5 times
    };
    const Case* found = nullptr;
    for (const Case& c : cases) {
      if (c.area == area.size() && qFuzzyCompare(c.ratio, screen->devicePixelRatio())) found = &c;
    }
    if (found == nullptr) {
      QSKIP(qPrintable(QStringLiteral("no case for a screen area of %1 x %2 at ratio %3")
                           .arg(area.width())
                           .arg(area.height())
                           .arg(screen->devicePixelRatio())));
    }
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(form.frameGeometry().topLeft(), found->expected);
    QCOMPARE(form.frameGeometry().size(), found->frame);
    QVERIFY(area.contains(form.frameGeometry()));
    // A window smaller than its layout scrolls to what it does not show.
    const QSize client = form.size();
    auto* scroll = form.findChild<QScrollArea*>(QStringLiteral("clientScroll"));
    QVERIFY(scroll != nullptr);
    QCOMPARE(scroll->horizontalScrollBar()->isVisible(), client.width() < 784);
    QCOMPARE(scroll->verticalScrollBar()->isVisible(), client.height() < 562);
    qInfo("screen %dx%d at ratio %.0f: the window's frame at (%d, %d), %d x %d", area.width(),
          area.height(), screen->devicePixelRatio(), form.frameGeometry().x(),
          form.frameGeometry().y(), form.frameGeometry().width(), form.frameGeometry().height());
  }
};

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TApplication application(argc, argv);
  PlacementTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "Placement_test.moc"
