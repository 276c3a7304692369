// The command found by typing, in the real main window offscreen: Ctrl+K or F1 opens the field,
// typing filters, Up and Down choose, Enter runs the chosen command as its button does (same
// panes, same last-job line), Escape closes and changes nothing; the layout does not move, the
// key field gives Ctrl+K up to it, assistive tools reach it, and commands of one caption read
// apart in its list.

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <map>
#include <memory>
#include <vector>

#include "app/Application.h"
#include "app/CommandFinder.h"
#include "app/Main.h"
#include "app/textview/TextPane.h"
#include "commands/CommandTable.h"
#include "tests/gui/WindowFixture.h"
#include "tests/support/QtText.h"

using namespace zelvora;

namespace {

// What the test does in the window: the opening key, typed text, list moves, the closing key.
enum class Step { ctrlK, f1, down, up, enter, escape };

struct Typed {
  Step step;
  QString text;  // for a step that types nothing, empty
};

// Types the text as a keyboard (or an input method, for Hangul) sends it: one key event per
// character, with the character's text.
void typeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    const int key = c.unicode() < 0x80 ? c.toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

}  // namespace

class CommandFinderTest : public QObject, WindowFixture {
  Q_OBJECT

 private:
  QWidget* finder() { return control<QWidget>("commandFinder"); }
  QLineEdit* field() { return control<QLineEdit>("commandFinderField"); }
  QListWidget* list() { return control<QListWidget>("commandFinderList"); }

  void press(Step step) {
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target != nullptr);
    switch (step) {
      case Step::ctrlK:
        QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier);
        break;
      case Step::f1:
        QTest::keyClick(target, Qt::Key_F1);
        break;
      case Step::down:
        QTest::keyClick(target, Qt::Key_Down);
        break;
      case Step::up:
        QTest::keyClick(target, Qt::Key_Up);
        break;
      case Step::enter:
        QTest::keyClick(target, Qt::Key_Return);
        break;
      case Step::escape:
        QTest::keyClick(target, Qt::Key_Escape);
        break;
    }
  }

  // Every control's place and size, the finder's own aside.
  std::map<QString, QRect> layout() {
    std::map<QString, QRect> places;
    for (QWidget* widget : form_->findChildren<QWidget*>()) {
      if (widget == finder() || finder()->isAncestorOf(widget) || widget->objectName().isEmpty()) {
        continue;
      }
      places[widget->objectName()] = widget->geometry();
    }
    return places;
  }

 private Q_SLOTS:
  void init() {
    QVERIFY(openWindows());
    upper()->setPlainText("Hello");
    lower()->setPlainText("SGk=");  // "Hi"
    upper()->setFocus();
    QTRY_VERIFY(upper()->hasFocus());
  }
  void cleanup() { closeWindows(); }

  // The row chosen by the keys runs as its button would: "to Base64" writes the lower pane and
  // its last-job text, "Base64 to" the upper one and its own; a closed or empty search runs
  // nothing. The focus goes back to the pane it came from.
  void keysChooseAndRun_data() {
    QTest::addColumn<std::vector<Typed>>("typed");
    QTest::addColumn<QString>("upperAfter");
    QTest::addColumn<QString>("lowerAfter");
    QTest::addColumn<QString>("lastJobAfter");
    const QString encoded = "SGVsbG8=", encodeJob = "64진수 인코딩", decodeJob = "64진수 디코딩";
    const QString start = kLastJobAtStartText;
    QTest::newRow("Ctrl+K, command-line name, Enter")
        << std::vector<Typed>{{Step::ctrlK, "base64-encode"}, {Step::enter, ""}} << "Hello"
        << encoded << encodeJob;
    QTest::newRow("F1, caption, Enter")
        << std::vector<Typed>{{Step::f1, "to Base64"}, {Step::enter, ""}} << "Hello" << encoded
        << encodeJob;
    QTest::newRow("last-job text in Hangul")
        << std::vector<Typed>{{Step::ctrlK, "64진수"}, {Step::enter, ""}} << "Hello" << encoded
        << encodeJob;
    QTest::newRow("Down chooses the second row")
        << std::vector<Typed>{{Step::ctrlK, "base64"}, {Step::down, ""}, {Step::enter, ""}} << "Hi"
        << "SGk=" << decodeJob;
    QTest::newRow("Down then Up comes back") << std::vector<Typed>{{Step::ctrlK, "base64"},
                                                                   {Step::down, ""},
                                                                   {Step::up, ""},
                                                                   {Step::enter, ""}}
                                             << "Hello" << encoded << encodeJob;
    QTest::newRow("Up on the first row stays there")
        << std::vector<Typed>{{Step::ctrlK, "base64"}, {Step::up, ""}, {Step::enter, ""}} << "Hello"
        << encoded << encodeJob;
    // With nothing typed, the list begins with the decoders as they read the lower pane.
    QTest::newRow("Ctrl+K, Enter: the likeliest decoder of the lower pane")
        << std::vector<Typed>{{Step::ctrlK, ""}, {Step::enter, ""}} << "Hi"
        << "SGk=" << decodeJob;
    QTest::newRow("Escape runs nothing")
        << std::vector<Typed>{{Step::ctrlK, "base64-encode"}, {Step::escape, ""}} << "Hello"
        << "SGk=" << start;
    QTest::newRow("Enter with nothing found runs nothing")
        << std::vector<Typed>{{Step::ctrlK, "zzz"}, {Step::enter, ""}, {Step::escape, ""}}
        << "Hello"
        << "SGk=" << start;
  }
  void keysChooseAndRun() {
    QFETCH(std::vector<Typed>, typed);
    QFETCH(QString, upperAfter);
    QFETCH(QString, lowerAfter);
    QFETCH(QString, lastJobAfter);
    for (const Typed& t : typed) {
      press(t.step);
      if (t.step == Step::ctrlK || t.step == Step::f1) {
        QVERIFY(finder()->isVisible());
        QTRY_VERIFY(field()->hasFocus());
      }
      if (!t.text.isEmpty()) typeText(field(), t.text);
    }
    QVERIFY(!finder()->isVisible());
    QCOMPARE(upper()->toPlainText(), upperAfter);
    QCOMPARE(lower()->toPlainText(), lowerAfter);
    QCOMPARE(lastJob(), lastJobAfter);
    QTRY_VERIFY(upper()->hasFocus());
  }

  // "What is this?": with nothing typed, every decoder comes first, those that accept the lower
  // pane's text first with the start of their result, the others with their refusal; typing
  // leaves only what is found. An empty lower pane shows the table's order alone.
  void whatIsThisListsTheDecodersFirst() {
    press(Step::ctrlK);
    auto* what = control<QLabel>("commandFinderWhat");
    QVERIFY(what->isVisible());
    QCOMPARE(what->text(),
             QString("What is this? The lower pane's text, as each decoder reads it:"));
    QCOMPARE(list()->item(0)->text(),
             QString("Base64 to  \u00B7  base64-decode  \u2192  reads it as text: Hi"));
    const QList<QListWidgetItem*> refusal = list()->findItems(
        QString("base32-decode  \u2192  refuses it: Base32 코드가 아닙니니다."), Qt::MatchEndsWith);
    QCOMPARE(refusal.size(), 1);
    typeText(field(), "md5");
    QVERIFY(!what->isVisible());
    QCOMPARE(list()->count(), 1);
    press(Step::escape);

    lower()->setPlainText("");
    upper()->setFocus();
    press(Step::ctrlK);
    QVERIFY(!what->isVisible());
    QCOMPARE(list()->item(0)->text(), CommandFinder::Describe(CommandTable()[0]));
    press(Step::escape);
  }

  // A click on a row runs it.
  void clickRunsTheRow() {
    press(Step::ctrlK);
    typeText(field(), "base64");
    QListWidgetItem* second = list()->item(1);
    QVERIFY(second != nullptr);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      list()->visualItemRect(second).center());
    QCOMPARE(upper()->toPlainText(), QString("Hi"));
    QCOMPARE(lastJob(), QString("64진수 디코딩"));
  }

  // The field lies over the window, inside it, and moves no control, on the designed window and
  // on one smaller than the layout.
  void nothingOfTheLayoutMoves_data() {
    QTest::addColumn<QSize>("windowSize");
    QTest::newRow("designed size") << QSize(784, 562);
    QTest::newRow("smaller than the layout") << QSize(300, 200);
  }
  void nothingOfTheLayoutMoves() {
    QFETCH(QSize, windowSize);
    form_->resize(windowSize);
    const auto before = layout();
    press(Step::ctrlK);
    typeText(field(), "url");
    QVERIFY(finder()->isVisible());
    QVERIFY(form_->rect().contains(finder()->geometry()));
    QCOMPARE(layout(), before);
    press(Step::escape);
    QCOMPARE(layout(), before);
  }

  // Ctrl+K in the key field opens the search; the field's text stays (some desktops bind
  // Ctrl+K in a text field to deleting to the end of the line).
  void ctrlKInTheKeyField() {
    auto* key = control<QLineEdit>("edtXORKey");
    key->setFocus();
    QTRY_VERIFY(key->hasFocus());
    key->setCursorPosition(0);
    QTest::keyClick(key, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(finder()->isVisible());
    QCOMPARE(key->text(), QString("8461"));
    press(Step::escape);
    QTRY_VERIFY(key->hasFocus());
  }

  // The focus going elsewhere closes the search.
  void focusElsewhereCloses() {
    press(Step::ctrlK);
    QVERIFY(finder()->isVisible());
    lower()->setFocus();
    QTRY_VERIFY(!finder()->isVisible());
  }

  // Assistive tools find the field in the window's tree, by name, as an editable text.
  void assistiveToolsReachTheField() {
    press(Step::ctrlK);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_.get());
    QAccessibleInterface* found = nullptr;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* face) {
      if (face->object() == field()) found = face;
      for (int i = 0; i < face->childCount() && found == nullptr; ++i) {
        if (QAccessibleInterface* child = face->child(i)) walk(child);
      }
    };
    walk(window);
    QVERIFY(found != nullptr);
    QCOMPARE(found->role(), QAccessible::EditableText);
    QCOMPARE(found->text(QAccessible::Name), QString("Find a command"));
    QVERIFY(found->state().focused);
  }

  // Rows of one caption read apart: each says its panes' direction, and no two say the same.
  void repeatedCaptionsReadApart() {
    std::map<std::string_view, std::vector<const Command*>> byCaption;
    for (const Command& row : CommandTable()) byCaption[row.caption].push_back(&row);
    int repeated = 0;
    for (const auto& [caption, rows] : byCaption) {
      if (rows.size() < 2) continue;
      ++repeated;
      QStringList said;
      for (const Command* row : rows) {
        const QString text = CommandFinder::Describe(*row);
        QVERIFY2(text.startsWith(FromUtf8(caption)), qPrintable(text));
        said << text;
      }
      said.removeDuplicates();
      QCOMPARE(said.size(), static_cast<qsizetype>(rows.size()));
    }
    QVERIFY(repeated >= 2);
    QVERIFY(CommandFinder::Describe(*FindCommand("btnEnRC4")).contains("upper pane to lower pane"));
    QVERIFY(CommandFinder::Describe(*FindCommand("btnDeRC4")).contains("lower pane to upper pane"));
  }
};

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TApplication application(argc, argv);
  CommandFinderTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "CommandFinder_test.moc"
