// What assistive tools are told of the main window, in a session with the assistive tools' bus
// (with_accessibility_bus.sh): the window is a frame named by its caption, a command that sets
// the last-job line tells them once that the line changed (a refused one tells nothing), and the
// command search tells them which command Up and Down have chosen.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/Main.h"
#include "app/textview/TextPane.h"
#include "tests/gui/WindowFixture.h"

using namespace zelvora;

namespace {

// What the toolkit has told assistive tools since the last clear: the objects whose name changed,
// and the objects and children that got the focus.
std::vector<QObject*> gNameChanges;
std::vector<std::pair<QObject*, int>> gFocusChanges;

void recordUpdate(QAccessibleEvent* event) {
  if (event->type() == QAccessible::NameChanged) gNameChanges.push_back(event->object());
  if (event->type() == QAccessible::Focus)
    gFocusChanges.emplace_back(event->object(), event->child());
}

}  // namespace

class AccessibleTest : public QObject, WindowFixture {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // The toolkit tells nothing until it has found the bus.
    QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(),
                              "no assistive tools' bus: run under with_accessibility_bus.sh",
                              10000);
    QAccessible::installUpdateHandler(recordUpdate);
  }
  void init() {
    QVERIFY(openWindows());
    gNameChanges.clear();
    gFocusChanges.clear();
  }
  void cleanup() { closeWindows(); }

  void windowIsAFrame() {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_.get());
    QVERIFY(window != nullptr);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QString("Zelvora v1.2 - Quorvel"));
  }

  // Each command that sets the last-job line announces it, the same text again included; a
  // command refused by its check, and one whose row sets no last-job text, announce nothing.
  void lastJobChangesAreAnnounced_data() {
    QTest::addColumn<QString>("upperText");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("announced");
    QTest::newRow("one command") << "Hello" << QStringList{"btnEnBase64"} << 1;
    QTest::newRow("the same command twice")
        << "Hello" << QStringList{"btnEnBase64", "btnEnBase64"} << 2;
    QTest::newRow("Seed128, with empty panes") << "" << QStringList{"btnEnSeed128"} << 1;
    QTest::newRow("refused: empty pane") << "" << QStringList{"btnEnBase64"} << 0;
    QTest::newRow("no last-job text: About") << "Hello" << QStringList{"BitBtn15"} << 0;
  }
  void lastJobChangesAreAnnounced() {
    QFETCH(QString, upperText);
    QFETCH(QStringList, buttons);
    QFETCH(int, announced);
    upper()->setPlainText(upperText);
    gNameChanges.clear();
    for (const QString& button : buttons) click(qPrintable(button));
    auto* line = control<QLabel>("lblLastJob");
    QCOMPARE(std::count(gNameChanges.begin(), gNameChanges.end(), line), announced);
  }

  // Up and Down in the command search tell which row is chosen, as a list with the focus would,
  // though the focus stays in the field.
  void chosenCommandIsTold() {
    upper()->setFocus();
    QTRY_VERIFY(upper()->hasFocus());
    QTest::keyClick(upper(), Qt::Key_K, Qt::ControlModifier);
    auto* field = control<QLineEdit>("commandFinderField");
    auto* list = control<QListWidget>("commandFinderList");
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, "base64");
    gFocusChanges.clear();
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Up);
    const std::vector<std::pair<QObject*, int>> told{{list, 1}, {list, 2}, {list, 1}};
    QCOMPARE(gFocusChanges, told);
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    QCOMPARE(rows->child(1)->text(QAccessible::Name), list->item(1)->text());
    QVERIFY(field->hasFocus());
  }
};

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TApplication application(argc, argv);
  AccessibleTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "Accessible_test.moc"
