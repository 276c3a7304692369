// Opening the homepage, from the main window's button and from the About window's link: a
// failure is told in the error box with the address and the reason, in the toolkit's words or
// in ours when it gives none; a success shows nothing. The desktop is replaced by a fake opener,
// except in the last test, which asks the toolkit of the offscreen platform (it opens nothing).

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

#include "BuildSettings.h"
#include "app/Application.h"
#include "app/Main.h"
#include "app/about/About.h"
#include "app/common/Dialogs.h"
#include "tests/gui/DialogWatcher.h"
#include "tests/gui/WindowFixture.h"

using namespace zelvora;

namespace {

QUrl homepage() {
  return QUrl(QString::fromUtf8(settings::kHomepage.data(),
                                static_cast<qsizetype>(settings::kHomepage.size())));
}

}  // namespace

class WebAddressTest : public QObject, WindowFixture {
  Q_OBJECT

 private:
  QList<QUrl> asked_;
  WebAddressOpener desktop_;
  bool aboutStayedOpen_ = false;  // after the link's click

  // Makes the fake opener answer `opened` with `reason`, recording what it is asked.
  void fakeOpener(bool opened, const QString& reason) {
    SetWebAddressOpener([this, opened, reason](const QUrl& address, QString& why) {
      asked_ << address;
      if (!opened) why = reason;
      return opened;
    });
  }

  // Clicks the About window's link while the window is shown, and returns the message boxes
  // that the click brought up, each read and dismissed.
  std::vector<SeenDialog> clickTheLink() {
    std::vector<SeenDialog> seen;
    aboutStayedOpen_ = false;
    QTimer::singleShot(0, [&] {
      QTimer boxes;
      boxes.setInterval(5);
      QObject::connect(&boxes, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        seen.push_back({.className = "QMessageBox", .text = box->text(), .icon = box->icon()});
        box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok)->click()
                                                : box->accept();
      });
      boxes.start();
      QTest::mouseClick(about_->findChild<QLabel*>("Label1"), Qt::LeftButton);
      boxes.stop();
      aboutStayedOpen_ = about_->isVisible();
      about_->close();
    });
    QTest::mouseClick(control<QPushButton>("BitBtn15"), Qt::LeftButton);
    return seen;
  }

 private Q_SLOTS:
  void initTestCase() { desktop_ = SetWebAddressOpener(nullptr); }
  void cleanupTestCase() { SetWebAddressOpener(desktop_); }

  void init() {
    asked_.clear();
    QVERIFY(openWindows());
  }
  void cleanup() { closeWindows(); }

  // What the box says, from the homepage button and from the link, for each answer of the
  // desktop; the last-job line never changes.
  void failureIsTold_data() {
    QTest::addColumn<bool>("fromTheLink");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("told");
    const QString address = homepage().toString();
    const QString noBrowser = "The web address " + address +
                              " could not be opened: no program to open web addresses "
                              "is set up.";
    const QString withReason = "The web address " + address +
                               " could not be opened: Unable to detect a web browser to launch '" +
                               address + "'.";
    for (const bool link : {false, true}) {
      const char* from = link ? "link" : "button";
      QTest::addRow("%s, no reason given", from) << link << false << QString() << noBrowser;
      QTest::addRow("%s, the toolkit's reason", from)
          << link << false << "Unable to detect a web browser to launch '" + address + "'"
          << withReason;
      QTest::addRow("%s, opened", from) << link << true << QString() << QString();
    }
  }
  void failureIsTold() {
    QFETCH(bool, fromTheLink);
    QFETCH(bool, opened);
    QFETCH(QString, reason);
    QFETCH(QString, told);
    fakeOpener(opened, reason);
    const auto seen = fromTheLink ? clickTheLink() : click("BitBtn17");
    QCOMPARE(asked_, QList<QUrl>{homepage()});
    if (fromTheLink) QVERIFY(aboutStayedOpen_);
    if (told.isEmpty()) {
      QCOMPARE(seen.size(), 0u);
    } else {
      QCOMPARE(seen.size(), 1u);
      QCOMPARE(seen[0].text, told);
      QCOMPARE(seen[0].icon, QMessageBox::Critical);
    }
    QCOMPARE(lastJob(), kLastJobAtStartText);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
  }

  // The reason among the warnings that came during the open.
  void reasonAmongTheWarnings_data() {
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QString>("reason");
    const QString address = homepage().toString();
    const QString unrelated = "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/x'";
    const QString noBrowser = "Unable to detect a web browser to launch '" + address + "'";
    QTest::newRow("none") << QStringList{} << QString();
    QTest::newRow("one") << QStringList{noBrowser} << noBrowser;
    QTest::newRow("after an unrelated one") << QStringList{unrelated, noBrowser} << noBrowser;
    QTest::newRow("before an unrelated one") << QStringList{noBrowser, unrelated} << noBrowser;
    QTest::newRow("none names the address") << QStringList{"first", "second"} << "second";
  }
  void reasonAmongTheWarnings() {
    QFETCH(QStringList, warnings);
    QFETCH(QString, reason);
    QCOMPARE(OpenFailureReason(warnings, homepage()), reason);
  }

  // The toolkit's own opener on a platform that opens nothing: its warning becomes the reason.
  void desktopOpenerTellsTheToolkitsReason() {
    SetWebAddressOpener(desktop_);
    const auto seen = click("BitBtn17");
    SetWebAddressOpener(nullptr);
    QCOMPARE(seen.size(), 1u);
    const QString prefix = "The web address " + homepage().toString() + " could not be opened: ";
    QVERIFY2(seen[0].text.startsWith(prefix), qPrintable(seen[0].text));
    const QString reason = seen[0].text.mid(prefix.size());
    QVERIFY2(reason.contains("openUrl"), qPrintable(reason));  // the platform's words
    QVERIFY(reason.endsWith('.'));
  }
};

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TApplication application(argc, argv);
  WebAddressTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "WebAddress_test.moc"
