// The real main window, offscreen: real clicks on the real buttons, real keys, and the real
// message boxes, read and closed from a timer while the command waits for them.

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "BuildSettings.h"
#include "app/Application.h"
#include "app/Main.h"
#include "app/PaneBytes.h"
#include "app/about/About.h"
#include "app/common/Contrast.h"
#include "app/textview/TextPane.h"
#include "codecs/Error.h"
#include "tests/gui/DialogWatcher.h"
#include "tests/support/Messages.h"
#include "tests/support/QtText.h"

using namespace zelvora;

namespace {

// Drives the main window as a user would and compares what the panes, the last-job line and the
// dialogs then hold. Each run of a test gets a fresh main window and about window from init, and
// cleanup destroys them, so no pane text or undo history passes from one run to the next. Commands
// that may open a dialog go through acceptDialogs, which hands back what was seen; the tests read
// an empty list as "no dialog". A test with a matching _data function runs once for each of its
// rows. The panes are filled and read directly, while clicks and keys go through QTest.
const QString kLastJobAtStartText = FromUtf8(kLastJobAtStart);

// The message thrown by the test-only row below.
std::string gThrownMessage;

// A row of the same shape as the table's, whose routine raises the project's error.
const Command kThrowingRow{
    .name = "",
    .button = "",
    .caption = "",
    .source = Pane::encode,
    .emptyCheck = true,
    .checks = {},
    .action = Action::transform,
    .transform = [](std::string_view, CommandEnvironment&) -> std::string {
      // The message is read when the command runs, not when the row is built, so one constant row
      // serves all the data rows; a test sets gThrownMessage first. The throw leaves without a
      // result, so neither the target pane nor the last-job line may change.
      throw Error(gThrownMessage);
    },
    .target = Pane::decode,
    .message = "",
    .lastJob = "must not appear",
};

// An object whose event handler lets an error escape, as a routine would.
class ThrowingObject : public QObject {
 public:
  // QEvent::User raises the project's Error and User + 1 raises bad_alloc, which lets one object
  // stand for both kinds of failure. The exception travels up through the event dispatch, so
  // something above this handler has to catch it. Other events keep QObject's own handling.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw Error("UUDecode: Incorrect string format");
    if (event->type() == QEvent::User + 1) throw std::bad_alloc();
    return QObject::event(event);
  }
};

// Hex shows bytes that are no printable text when a comparison fails: C7 D1 becomes "c7 d1". The
// length comes from size(), so a zero byte does not cut the output short.
QString bytesToHex(const std::string& bytes) {
  return QString::fromLatin1(QByteArray(bytes.data(), qsizetype(bytes.size())).toHex(' '));
}

}  // namespace

// Receives the addresses that the program asks the system to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Kept in order of arrival with duplicates, so comparing it with a list of one address also
  // fails when the address is opened twice.
  QList<QUrl> opened;
 public Q_SLOTS:
  // Found by its name: setUrlHandler is given the string "openUrl" and calls it through the
  // meta-object. Renaming it, changing its parameter or taking it out of the slots section breaks
  // the connection at run time, not when compiling.
  void openUrl(const QUrl& url) { opened.append(url); }
};

// QTest finds the tests through the private slots, so a helper put in that section would run as a
// test; the helpers therefore stay in the plain private section above it. init, cleanup and the
// names ending in _data are called around the tests rather than as tests.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form_;
  // Owns the window that the global frmAbout borrows, so that pointer is good from init to
  // cleanup.
  std::unique_ptr<TfrmAbout> about_;

  // Finds a descendant of the main window by object name and class. A miss ends the whole run
  // through qFatal instead of returning null, which is why callers use the result unchecked. T may
  // also be a base class of the widget: Panel1 is a QLabel and is found as a QFrame too, since
  // QLabel derives from QFrame.
  template <typename T>
  T* control(const char* name) {
    T* widget = form_->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no control %s", name);
    return widget;
  }
  // btnEnBase64 reads this pane and writes the lower one; btnDeBase64 goes the other way.
  TextPane* upper() { return control<TextPane>("mmEncode"); }
  TextPane* lower() { return control<TextPane>("mmDecode"); }
  QString lastJob() { return control<QLabel>("lblLastJob")->text(); }

  // Runs the action with the dialog watcher at work and gives the watcher a way to read the
  // last-job line. The line is read when the watcher calls back, not when this is set up, so it
  // shows the state of that moment.
  std::vector<SeenDialog> acceptDialogs(const std::function<void()>& action) {
    return AcceptDialogs(action, [this] { return lastJob(); });
  }

  // The tests read the panes right after this returns, so the command must have finished by then.
  // Those that expect no dialog compare the size of the returned list with 0.
  std::vector<SeenDialog> click(const char* button) {
    return acceptDialogs([&] { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); });
  }

 private Q_SLOTS:
  // Runs before each test and again before each data row, so a row never sees what the row before
  // it left in the panes.
  void init() {
    form_ = std::make_unique<TForm1>();
    about_ = std::make_unique<TfrmAbout>();
    // The about test expects the dialog it sees to be this very object, so the global has to point
    // to it before the button is clicked.
    frmAbout = about_.get();
    form_->show();
    // Focus exists only in an active window: until then QApplication::focusWidget() is null, and
    // the tests that send keys to the focused control would have no target.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }

  // QTest calls this after a failed test as well, so a check that leaves a test early does not
  // leave its windows to the next one.
  void cleanup() {
    about_.reset();
    form_.reset();
  }

  // Each group's Base64 button with its own source pane empty.
  void emptyPaneShowsTheMessage_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("to Base64, upper pane empty") << "btnEnBase64";
    QTest::newRow("Base64 to, lower pane empty") << "btnDeBase64";
  }
  void emptyPaneShowsTheMessage() {
    QFETCH(QString, button);
    // The pane that is not the target is the source. It is still empty from init, which is the
    // case under test; the target gets a text to show that the refused command leaves it alone.
    TextPane* target = button.startsWith("btnDe") ? upper() : lower();
    target->setPlainText("keep me");
    const auto seen = click(button.toLatin1().constData());
    // Has to come before the checks on seen[0]: QCOMPARE leaves the function when it fails, so an
    // empty list is never indexed.
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, FromUtf8(kEmptyPaneMessage));
    QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(seen[0].buttons, QStringList{"OK"});
    QCOMPARE(seen[0].title, QString("Main_test"));
    // manhattanLength is |x| + |y|: an offset of (1, -1) gives 2 and passes, (2, 1) gives 3 and
    // fails. Halving an odd width or height can move a centre by a pixel.
    QVERIFY(seen[0].offCentre.manhattanLength() <= 2);
    QCOMPARE(target->toPlainText(), QString("keep me"));
    QCOMPARE(lastJob(), kLastJobAtStartText);
  }

  void unchangedWriteKeepsCaretSelectionAndScroll() {
    // 300 bytes are 100 groups of three, and Base64 makes four characters of each, so the result
    // has 400 characters and no padding. It is one long line, which gives the pane something to
    // scroll sideways.
    upper()->setPlainText(QString(300, 'x'));
    click("btnEnBase64");
    const QString first = lower()->toPlainText();
    QCOMPARE(first.size(), 400);
    TextPane::Cursor cursor = lower()->textCursor();
    cursor.setPosition(5);
    // KeepAnchor leaves the anchor at 5 and moves only the caret, so four characters are selected
    // from 5 to 9. Anchor and caret are compared separately below, as the direction of the
    // selection must survive too.
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    lower()->setTextCursor(cursor);
    QScrollBar* across = lower()->horizontalScrollBar();
    // A scroll bar clamps its value to its range. With a maximum below 50 the next line would not
    // reach 50, and the later check would say nothing about the second click.
    QVERIFY(across->maximum() > 50);
    across->setValue(50);

    click("btnEnBase64");
    QCOMPARE(lower()->toPlainText(), first);
    QCOMPARE(lower()->textCursor().anchor(), 5);
    QCOMPARE(lower()->textCursor().position(), 9);
    QCOMPARE(across->value(), 50);

    // A different text does replace the pane.
    upper()->setPlainText(QString(300, 'y'));
    // The counterpart of the click above: a result that differs is written, and the old selection
    // goes with the old text.
    click("btnEnBase64");
    QVERIFY(lower()->toPlainText() != first);
    QVERIFY(!lower()->textCursor().hasSelection());
  }

  // A command's write is one step of its target pane's history: Ctrl+Z brings back the text
  // typed before it with its selection, Ctrl+Shift+Z and Ctrl+Y write the result again, and the
  // typing before the write is still there to undo. The last-job line is no part of it.
  void commandResultIsOneUndoStep_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("result");
    QTest::newRow("to Base64 into the lower pane") << "btnEnBase64"
                                                   << "hi"
                                                   << "aGk=";
    QTest::newRow("Base64 to into the upper pane") << "btnDeBase64"
                                                   << "aGk="
                                                   << "hi";
  }
  // The target's history grows by two steps, the typing and then the command's write, and the keys
  // below walk back and forth over them. The source pane and the last-job line are compared after
  // each key.
  void commandResultIsOneUndoStep() {
    QFETCH(QString, button);
    QFETCH(QString, source);
    QFETCH(QString, result);
    const bool decoding = button.startsWith("btnDe");
    TextPane* from = decoding ? lower() : upper();
    TextPane* target = decoding ? upper() : lower();
    from->setPlainText(source);
    target->setFocus();
    QTest::keyClicks(target, "typed");
    // Anchor 1 and caret 3 select "yp" in "typed". Undoing the write has to restore both numbers,
    // not just the text.
    target->setSelection(1, 3);
    click(button.toLatin1().constData());
    QCOMPARE(target->toPlainText(), result);
    const QString job = lastJob();
    // Without this check the later comparisons with job would also pass if the command had never
    // written the line.
    QVERIFY(job != kLastJobAtStartText);

    struct Key {
      int modifiers;
      Qt::Key key;
      // The text expected after the key; nullptr stands for the command's result, which differs
      // from one data row to the next.
      const char* text;
    };
    // The states run: result, typed, result, typed, result, typed, empty. Redo is tried once with
    // Ctrl+Shift+Z and once with Ctrl+Y, and the last Ctrl+Z takes back the five typed letters in
    // one step.
    const Key keys[] = {
        {Qt::ControlModifier, Qt::Key_Z, "typed"},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, nullptr},
        {Qt::ControlModifier, Qt::Key_Z, "typed"},
        {Qt::ControlModifier, Qt::Key_Y, nullptr},
        {Qt::ControlModifier, Qt::Key_Z, "typed"},
        {Qt::ControlModifier, Qt::Key_Z, ""},
    };
    for (const Key& k : keys) {
      QTest::keyClick(target, k.key, Qt::KeyboardModifiers(k.modifiers));
      const QString expected = k.text != nullptr ? QString::fromLatin1(k.text) : result;
      QCOMPARE(target->toPlainText(), expected);
      // Only this state had a selection when the command wrote over it. The result and the empty
      // pane have no selection worth comparing.
      if (expected == "typed") {
        QCOMPARE(target->anchorPosition(), 1);
        QCOMPARE(target->cursorPosition(), 3);
      }
      // Each pane has a history of its own, so keys in the target must not reach the source.
      QCOMPARE(from->toPlainText(), source);
      QCOMPARE(lastJob(), job);
    }
  }

  // Ctrl+Z right after a command undoes its write wherever the focus is: on the button just
  // clicked, in the source pane, in the key field. Once a pane or the key field has changed
  // since, Ctrl+Z is the focused control's own again and the result stays.
  void ctrlZAfterACommandUndoesItsWrite_data() {
    QTest::addColumn<QString>("focus");  // where the focus is after the click
    QTest::addColumn<QString>("typed");  // typed there before Ctrl+Z
    // "before" means that Ctrl+Z took the command's write back, "aGk=" that the write stayed
    // because the key acted on the focused control.
    QTest::addColumn<QString>("lowerAfter");
    QTest::newRow("on the button") << "btnEnBase64"
                                   << ""
                                   << "before";
    QTest::newRow("in the source pane") << "mmEncode"
                                        << ""
                                        << "before";
    QTest::newRow("in the key field") << "edtXORKey"
                                      << ""
                                      << "before";
    QTest::newRow("after typing in the source pane") << "mmEncode"
                                                     << "!"
                                                     << "aGk=";
    QTest::newRow("after typing in the key field") << "edtXORKey"
                                                   << "1"
                                                   << "aGk=";
  }
  void ctrlZAfterACommandUndoesItsWrite() {
    QFETCH(QString, focus);
    QFETCH(QString, typed);
    QFETCH(QString, lowerAfter);
    upper()->setPlainText("hi");
    lower()->setPlainText("before");
    auto* key = control<QLineEdit>("edtXORKey");
    const QString keyBefore = key->text();
    QCOMPARE(click("btnEnBase64").size(), 0u);
    QCOMPARE(lower()->toPlainText(), QString("aGk="));
    // Looked up as a plain QWidget, because the data rows name a button, a pane and a line edit.
    QWidget* focused = form_->findChild<QWidget*>(focus);
    focused->setFocus();
    // The focus change may need a turn of the event loop, so this waits for it instead of reading
    // it once.
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    // Typing must come after the click: it is a change made since the command that hands Ctrl+Z
    // back to the focused control. In the source pane the "!" is then what gets undone, so the
    // upper pane reads "hi" again in each row; the key field goes back to its old text in the same
    // way.
    if (!typed.isEmpty()) QTest::keyClicks(focused, typed);
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(lower()->toPlainText(), lowerAfter);
    // What was typed is the focused control's own to undo.
    QCOMPARE(upper()->toPlainText(), QString("hi"));
    QCOMPARE(key->text(), keyBefore);
  }

  // A pane whose old text could not be kept (no memory to spare) takes the write all the same;
  // the history is gone, and the Undo item of its menu says why.
  void writeWithoutRoomForItsOldText() {
    // Makes the pane believe that no memory is free. It has to be set before the click, because
    // the decision whether to keep the old text falls when the result is written.
    lower()->setHistoryFreeMemory([] { return std::size_t(0); });
    lower()->setFocus();
    // Gives the pane an undo step of its own, so the Ctrl+Z below shows that earlier history is
    // gone as well, not just the step for the write.
    QTest::keyClicks(lower(), "typed");
    upper()->setPlainText("hi");
    click("btnEnBase64");
    QCOMPARE(lower()->toPlainText(), QString("aGk="));
    QTest::keyClick(lower(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(lower()->toPlainText(), QString("aGk="));
    // The event goes to the viewport, the child of a scroll area that receives mouse and context
    // menu events. The menu is read after sendEvent has returned, so the pane must open it without
    // waiting for a choice.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            lower()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(lower()->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    // value(0) returns a null pointer for an empty list, where at(0) would assert, so an empty
    // menu fails in the next check instead of ending the program.
    const QAction* undo = menu->actions().value(0);
    QVERIFY(undo != nullptr);
    QVERIFY(undo->text().contains("too large to keep"));
    QVERIFY(!undo->isEnabled());
    // An open popup grabs mouse and keyboard input, so it must not outlive this test.
    menu->close();
  }

  // The Undo item tells how much memory the history holds once that is 1 MiB or more: here the
  // 600,000 characters a write replaced (two bytes each, and a line start).
  void undoItemTellsWhatTheHistoryHolds() {
    upper()->setPlainText("hi");
    // Opens the pane's menu, copies the text of its first item and closes it again. With no menu
    // it returns an empty string, which makes the comparison fail rather than crash.
    const auto undoItem = [&] {
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                              lower()->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(lower()->viewport(), &event);
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      const QString text = menu != nullptr ? menu->actions().value(0)->text() : QString();
      if (menu != nullptr) menu->close();
      // A menu item's text may carry its shortcut after a tab; only the part before it is kept, so
      // "&Undo" followed by a tab and a key name gives "&Undo".
      return text.section(QLatin1Char('\t'), 0, 0);
    };
    // 1000 characters are about 2000 bytes, far below the 1,048,576 of 1 MiB, so the plain item
    // text is expected.
    lower()->setPlainText(QString(1000, 'a'));
    click("btnEnBase64");
    QCOMPARE(undoItem(), QString("&Undo"));
    lower()->setPlainText(QString(600000, 'a'));
    click("btnEnBase64");
    // 600,000 × 2 + 8 is 1,200,008 bytes, past the 1 MiB mark. The size is formatted with the same
    // QLocale call on both sides, so the check does not depend on the decimal sign of the
    // machine's language.
    QCOMPARE(
        undoItem(),
        QString("&Undo (its history holds %1)").arg(QLocale().formattedDataSize(600000 * 2 + 8)));
  }

  // A file opened into a pane is one undo step too.
  void openedFileIsOneUndoStep() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("opened.txt");
    QFile file(path);
    // Opened without the Text flag, so CR LF reaches the disk unchanged on each platform.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 6 letters, CR, LF and 4 letters make 12 bytes; a short write would fail here instead of
    // looking like a fault of loading.
    QVERIFY(file.write("opened\r\nfile") == 12);
    // Closing flushes the buffer. Without it loadFile could find a file that is still empty.
    file.close();
    upper()->setFocus();
    QTest::keyClicks(upper(), "typed");
    form_->loadFile(*upper(), path);
    // ReadPane is used here because it joins lines with CR LF and can be compared with the file's
    // bytes.
    QCOMPARE(ReadPane(*upper()), std::string("opened\r\nfile"));
    QTest::keyClick(upper(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(upper()->toPlainText(), QString("typed"));
    QTest::keyClick(upper(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(ReadPane(*upper()), std::string("opened\r\nfile"));
  }

  // Ctrl+A, also with Shift or Alt held, selects the pane that has the key; A alone types.
  void ctrlASelectsThePane_data() {
    QTest::addColumn<bool>("inLower");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("selectsAll");
    QTest::newRow("Ctrl+A in the lower pane") << true << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+A in the lower pane")
        << true << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+Alt+A in the lower pane")
        << true << int(Qt::ControlModifier | Qt::AltModifier) << true;
    QTest::newRow("Ctrl+Shift+A in the upper pane")
        << false << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("A alone types") << true << int(Qt::NoModifier) << false;
    QTest::newRow("Shift+A types") << true << int(Qt::ShiftModifier) << false;
  }
  // The other pane holds text too, so a selection made in the wrong pane would be noticed by the
  // last check.
  void ctrlASelectsThePane() {
    QFETCH(bool, inLower);
    QFETCH(int, modifiers);
    QFETCH(bool, selectsAll);
    TextPane* pane = inLower ? lower() : upper();
    TextPane* other = inLower ? upper() : lower();
    pane->setPlainText("first line\nsecond");
    other->setPlainText("other pane");
    pane->setFocus();
    QTRY_VERIFY(pane->hasFocus());
    QTest::keyClick(pane, Qt::Key_A, Qt::KeyboardModifiers(modifiers));
    if (selectsAll) {
      QCOMPARE(pane->toPlainText(), QString("first line\nsecond"));
      QCOMPARE(pane->textCursor().selectionStart(), 0);
      // "first line" has 10 characters, the break counts as 1 and "second" has 6, so the selection
      // ends at 17.
      QCOMPARE(pane->textCursor().selectionEnd(), int(QString("first line\nsecond").size()));
    } else {
      QVERIFY(!pane->textCursor().hasSelection());
      // The starting text has no letter a in it, so finding one proves that the key typed. Lower
      // case is compared because Shift+A types a capital.
      QVERIFY(pane->toPlainText().toLower().contains("a"));
    }
    QVERIFY(!other->textCursor().hasSelection());
  }

  // The error box: "." is appended when the message's last byte is above 0x2E. The message is
  // bytes of the pane code page (C7 D1 is "한" in CP949).
  void errorBoxShowsTheMessage_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("expected");
    // The last byte here is "t", 0x74, above 0x2E, so a dot is added. In the next rows a dot is
    // 0x2E itself and a space is 0x20; neither is above the limit, so those messages stay as they
    // are.
    QTest::newRow("a letter last")
        << QByteArray("UUDecode: Incorrect string format") << "UUDecode: Incorrect string format.";
    QTest::newRow("a dot last") << QByteArray("Stop.") << "Stop.";
    QTest::newRow("a space last") << QByteArray("Stop ") << "Stop ";
    // The rule looks at the last byte, not the last character: D1 counts as 209 and gets its dot.
    // Read as a signed char it would be negative, and the dot would be left out.
    QTest::newRow("Korean in the code page") << QByteArray("\xC7\xD1") << "한.";
  }
  void errorBoxShowsTheMessage() {
    QFETCH(QByteArray, message);
    QFETCH(QString, expected);
    gThrownMessage = message.toStdString();
    upper()->setPlainText("source");
    lower()->setPlainText("keep me");
    // Run directly, as this row has no button to click. Both panes hold text: the upper one to get
    // past the empty check, the lower one to show that a failed command writes nothing.
    const auto seen = acceptDialogs([&] { form_->runCommand(kThrowingRow); });
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, expected);
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(seen[0].buttons, QStringList{"OK"});
    QCOMPARE(seen[0].title, QString("Main_test"));
    QVERIFY(seen[0].offCentre.manhattanLength() <= 2);
    QCOMPARE(upper()->toPlainText(), QString("source"));
    QCOMPARE(lower()->toPlainText(), QString("keep me"));
    QCOMPARE(lastJob(), kLastJobAtStartText);
  }

  // An error that escapes any event handler reaches the same error box, and the program goes on.
  // Memory that runs out in one (a paste too large to take in) is told in words.
  void errorEscapingAnEventHandlerIsShown() {
    ThrowingObject object;
    // QEvent::User + 1 is an int, so it is cast back to QEvent::Type; the two pairs of the list
    // must have the same type for the loop to compile.
    for (const auto& [type, text] :
         {std::pair{QEvent::User, QString("UUDecode: Incorrect string format.")},
          std::pair{QEvent::Type(QEvent::User + 1),
                    QString("Not enough memory to take in the text.")}}) {
      const auto seen = acceptDialogs([&] {
        // Lives on the stack: sendEvent delivers at once and does not take ownership, unlike
        // postEvent.
        QEvent event(type);
        QCoreApplication::sendEvent(&object, &event);
      });
      QCOMPARE(seen.size(), 1u);
      QCOMPARE(seen[0].text, text);
      QCOMPARE(seen[0].icon, QMessageBox::Critical);
    }
    // An ordinary command after both errors shows that the window still works.
    upper()->setPlainText("Hello");
    click("btnEnBase64");
    QCOMPARE(lower()->toPlainText(), QString("SGVsbG8="));
  }

  // Every button on the window but the hidden reserved one has its row, with the button's
  // caption, and every row its button.
  void everyButtonHasItsRow() {
    std::size_t buttons = 0;
    for (QPushButton* button : form_->findChildren<QPushButton*>()) {
      // Skipped before counting, so it neither needs a row nor upsets the comparison with the
      // table's size.
      if (button->objectName() == "btnDeReserved") continue;
      ++buttons;
      const Command* row = FindCommand(button->objectName().toStdString());
      QVERIFY2(row != nullptr, qPrintable(button->objectName()));
      QCOMPARE(FromUtf8(row->caption), button->text());
    }
    // The loop proves that each button has a row; equal counts prove the other direction, since a
    // row without a button would make the table longer.
    QCOMPARE(buttons, CommandTable().size());
  }

  void aboutShowsTheAboutWindowModally() {
    // Shown twice because closing must only hide the window: the second click has to bring up the
    // same object again.
    for (int showing = 0; showing < 2; ++showing) {
      const auto seen = click("BitBtn15");
      QCOMPARE(seen.size(), 1u);
      QCOMPARE(seen[0].widget, static_cast<QWidget*>(about_.get()));
      QCOMPARE(seen[0].title, QString("About"));
      QVERIFY(!about_->isVisible());
    }
    QCOMPARE(lastJob(), kLastJobAtStartText);
  }

  void homepageOpensTheAddress() {
    UrlCatcher catcher;
    const QUrl homepage(FromUtf8(settings::kHomepage));
    // Takes over the address's scheme for this process, so the click hands the address to the
    // catcher and starts no browser.
    QDesktopServices::setUrlHandler(homepage.scheme(), &catcher, "openUrl");
    const auto seen = click("BitBtn17");
    // Comes before the checks on purpose. A failing QCOMPARE leaves the function, and the handler
    // would then still point to a catcher that no longer exists.
    QDesktopServices::unsetUrlHandler(homepage.scheme());
    QCOMPARE(seen.size(), 0u);
    QCOMPARE(catcher.opened, QList<QUrl>{homepage});
    QCOMPARE(lastJob(), kLastJobAtStartText);
  }

  // The exit button closes the window, and with it the event loop ends, text in both panes.
  void exitClosesTheWindowAtOnce() {
    upper()->setPlainText("text");
    lower()->setPlainText("text");
    // With a delay of 0 it fires once exec runs, so the click happens inside the event loop that
    // it is meant to end.
    QTimer press;
    press.setSingleShot(true);
    QObject::connect(&press, &QTimer::timeout,
                     [&] { QTest::mouseClick(control<QPushButton>("BitBtn16"), Qt::LeftButton); });
    // Keeps the test from hanging: if the button does not end the loop within 5 seconds, the loop
    // ends with 1 and the comparison with 0 fails.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    press.start(0);
    giveUp.start(5000);
    // The loop ends by itself when the last visible window closes. The about window was never
    // shown, so it does not hold the loop open.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!form_->isVisible());
  }

  void focusStartsInTheUpperPane() {
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(upper()));
    // The keys go to whatever has the focus, not to the upper pane by name, so the next check
    // proves where typing lands after the start.
    QTest::keyClicks(QApplication::focusWidget(), "typed");
    QCOMPARE(upper()->toPlainText(), QString("typed"));
  }

  // Reading a pane: the code page's bytes, lines joined by CR LF.
  void paneReadsAsCodePageBytes() {
    upper()->setPlainText(QString::fromUtf8("한"));
    QCOMPARE(bytesToHex(ReadPane(*upper())), QString("c7 d1"));
    QTest::keyClicks(lower(), "a");
    QTest::keyClick(lower(), Qt::Key_Return);
    QTest::keyClicks(lower(), "b");
    // The second Return leaves an empty third line. Joining "a", "b" and "" with CR LF gives the
    // trailing break in the expected bytes.
    QTest::keyClick(lower(), Qt::Key_Return);
    QCOMPARE(ReadPane(*lower()), std::string("a\r\nb\r\n"));
  }

  // Writing a pane: every kind of line break shows as one break and reads back as CR LF; bytes
  // that are no text of the code page read back as they were written.
  void paneWriteAndReadBack_data() {
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("readBack");
    // The number of lines the pane shows. A trailing break counts an empty line after it, so "a"
    // with CR LF makes 2.
    QTest::addColumn<int>("lines");
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArray("a\r\nb") << 2;
    QTest::newRow("lone LF and lone CR") << QByteArray("a\nb\rc") << QByteArray("a\r\nb\r\nc") << 3;
    QTest::newRow("trailing break") << QByteArray("a\r\n") << QByteArray("a\r\n") << 2;
    QTest::newRow("Korean") << QByteArray("\xB0\xA1\xC7\xD1") << QByteArray("\xB0\xA1\xC7\xD1")
                            << 1;
    QTest::newRow("a lone lead byte") << QByteArray("x\xC7") << QByteArray("x\xC7") << 1;
    QTest::newRow("bytes of no character") << QByteArray("\x80\xFF") << QByteArray("\x80\xFF") << 1;
    // The explicit length 5 is needed: built from the literal alone, the byte array would stop at
    // the zero. What is read back shows that the pane's text ends there.
    QTest::newRow("zero byte") << QByteArray("ab\0cd", 5) << QByteArray("ab") << 1;
  }
  void paneWriteAndReadBack() {
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, readBack);
    QFETCH(int, lines);
    // Passes pointer and length, so a zero byte inside the data reaches WritePane instead of
    // ending the text early.
    WritePane(*upper(), {written.constData(), std::size_t(written.size())});
    QCOMPARE(bytesToHex(ReadPane(*upper())), bytesToHex(readBack.toStdString()));
    QCOMPARE(upper()->blockCount(), lines);
  }

  // The selection of a pane is drawn only while the pane has the focus.
  void selectionHiddenWithoutFocus() {
    upper()->setPlainText(QString(40, QChar('M')));
    upper()->setFocus();
    QTRY_VERIFY(upper()->hasFocus());
    upper()->selectAll();
    // Taken from the Active group, which applies while the window is active.
    const QColor highlight = upper()->palette().color(QPalette::Active, QPalette::Highlight);
    auto highlighted = [&] {
      // grab() paints the viewport anew into an image, so each call sees the current state and
      // needs no earlier repaint.
      const QImage image = upper()->viewport()->grab().toImage();
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          // Needs an exact match, so one fully highlighted background pixel is enough, while
          // blended edges of letters do not count.
          if (image.pixelColor(x, y) == highlight) return true;
        }
      }
      return false;
    };
    // Proves that the search can find the colour at all; without it the last check would pass even
    // if the wrong colour were looked for.
    QVERIFY(highlighted());
    lower()->setFocus();
    QTRY_VERIFY(lower()->hasFocus());
    // The selection itself is still there, so a missing highlight can only come from how the pane
    // is drawn.
    QVERIFY(upper()->textCursor().hasSelection());
    QVERIFY(!highlighted());
  }

  // The layout: every control with its kind, parent, place and size in pixels, caption,
  // visibility and place in the Tab order (-1: takes no focus).
  void layout() {
    struct Row {
      const char* name;
      const char* kind;
      const char* parent;
      QRect geometry;
      const char* caption;
      bool visible;
      // Position in the Tab walk, counted from 0 in the upper pane; the rows below use 0 to 41
      // once each.
      int tabStep;
    };
    // clang-format off
    const Row rows[] = {
        {"Label1", "QLabel", "clientArea", {152, 258, 81, 13}, "XOR public key : ", true, -1},
        {"grbEncode", "QGroupBox", "clientArea", {8, 8, 769, 241}, "plan text to be encoded", true, -1},
        {"mmEncode", "zelvora::TextPane", "grbEncode", {280, 24, 481, 209}, "", true, 0},
        {"btnEnBase8", "QPushButton", "grbEncode", {8, 24, 83, 25}, "to Base8", true, 1},
        {"btnEnBase16", "QPushButton", "grbEncode", {8, 48, 83, 25}, "to Base16", true, 2},
        {"btnEnBase32", "QPushButton", "grbEncode", {8, 72, 83, 25}, "to Base32", true, 3},
        {"btnEnBase64", "QPushButton", "grbEncode", {8, 96, 83, 25}, "to Base64", true, 18},
        {"btnEnRC4", "QPushButton", "grbEncode", {8, 128, 83, 25}, "RC4", true, 10},
        {"btnEnSeed128", "QPushButton", "grbEncode", {8, 152, 83, 25}, "Seed128", true, 13},
        {"btnEnCRC32", "QPushButton", "grbEncode", {8, 176, 83, 25}, "CRC32", true, 8},
        {"btnEnMD5", "QPushButton", "grbEncode", {8, 200, 83, 25}, "MD5", true, 11},
        {"btnEnBinary", "QPushButton", "grbEncode", {96, 24, 83, 25}, "Int to Binary", true, 5},
        {"btnEnOctal", "QPushButton", "grbEncode", {96, 48, 83, 25}, "Int to Octal", true, 6},
        {"btnEnHexa", "QPushButton", "grbEncode", {96, 72, 83, 25}, "Int to Hexa", true, 7},
        {"btnEnURL", "QPushButton", "grbEncode", {96, 104, 83, 25}, "URL", true, 9},
        {"btnEnUTF8", "QPushButton", "grbEncode", {96, 128, 83, 25}, "UTF8", true, 12},
        {"btnEnMIMEB64", "QPushButton", "grbEncode", {96, 152, 83, 25}, "MIMEEncode", true, 16},
        {"btnEnUUEncode", "QPushButton", "grbEncode", {96, 176, 83, 25}, "UUEncode", true, 4},
        {"btnEnNotHex", "QPushButton", "grbEncode", {184, 128, 83, 25}, "NOT(hex)", true, 14},
        {"btnEnXORKeyHex", "QPushButton", "grbEncode", {184, 152, 83, 25}, "XOR Key(hex)", true, 17},
        {"btnEnXX", "QPushButton", "grbEncode", {184, 176, 83, 25}, "XOR Key(B64)", true, 15},
        {"grbDecode", "QGroupBox", "clientArea", {8, 280, 769, 241}, "plain text to be decoded", true, -1},
        {"mmDecode", "zelvora::TextPane", "grbDecode", {280, 24, 481, 209}, "", true, 19},
        {"btnDeBase8", "QPushButton", "grbDecode", {8, 24, 83, 25}, "Base8 to", true, 20},
        {"btnDeBase16", "QPushButton", "grbDecode", {8, 48, 83, 25}, "Base16 to", true, 21},
        {"btnDeBase32", "QPushButton", "grbDecode", {8, 72, 83, 25}, "Base32 to", true, 22},
        {"btnDeBase64", "QPushButton", "grbDecode", {8, 96, 83, 25}, "Base64 to", true, 23},
        {"btnDeRC4", "QPushButton", "grbDecode", {8, 128, 83, 25}, "RC4", true, 29},
        {"btnDeSeed128", "QPushButton", "grbDecode", {8, 152, 83, 25}, "Seed128", true, 32},
        {"btnDeReserved", "QPushButton", "grbDecode", {8, 176, 83, 25}, "Reserved", false, -1},
        {"btnDeBinary", "QPushButton", "grbDecode", {96, 24, 83, 25}, "Binary to Int", true, 24},
        {"btnDeOctal", "QPushButton", "grbDecode", {96, 48, 83, 25}, "Octal to Int", true, 25},
        {"btnDeHexa", "QPushButton", "grbDecode", {96, 72, 83, 25}, "Hexa To Int", true, 26},
        {"btnDeURL", "QPushButton", "grbDecode", {96, 104, 83, 25}, "URL", true, 28},
        {"btnDeUTF8", "QPushButton", "grbDecode", {96, 128, 83, 25}, "UTF8", true, 31},
        {"btnDeMIMEDecode", "QPushButton", "grbDecode", {96, 152, 83, 25}, "MIMEDecode", true, 35},
        {"btnDeUUDecode", "QPushButton", "grbDecode", {96, 176, 83, 25}, "UUDecode", true, 33},
        {"btnDeXXDecode", "QPushButton", "grbDecode", {96, 200, 83, 25}, "XXDecode", true, 34},
        {"btnDeNotHex", "QPushButton", "grbDecode", {184, 152, 83, 25}, "NOT(hex)", true, 36},
        {"btnDeXORKeyHex", "QPushButton", "grbDecode", {184, 176, 83, 25}, "XOR Key(hex)", true, 27},
        {"btnDe", "QPushButton", "grbDecode", {184, 200, 83, 25}, "XOR Key(B64)", true, 30},
        {"BitBtn15", "QPushButton", "clientArea", {616, 528, 75, 25}, "About", true, 37},
        {"BitBtn16", "QPushButton", "clientArea", {696, 528, 75, 25}, "종 료", true, 38},
        {"BitBtn17", "QPushButton", "clientArea", {536, 528, 75, 25}, "홈페이지", true, 39},
        {"BitBtn18", "QPushButton", "clientArea", {456, 528, 75, 25}, "Mac Address", true, 40},
        {"edtXORKey", "QLineEdit", "clientArea", {240, 256, 41, 21}, "8461", true, 41},
        {"Panel1", "QLabel", "clientArea", {312, 8, 185, 17}, "암호화 or 인코딩 소스 문자열", true, -1},
        {"Panel2", "QLabel", "clientArea", {312, 280, 185, 17}, "복호화 또는 디코딩 소스 문자열", true, -1},
        {"Panel3", "QFrame", "clientArea", {392, 256, 385, 17}, "", true, -1},
        {"Label2", "QLabel", "Panel3", {8, 2, 70, 13}, "마지막 작업 :", true, -1},
        {"lblLastJob", "QLabel", "Panel3", {80, 2, 297, 13}, "마지막 작업 :", true, -1},
    };
    // clang-format on
    std::vector<const Row*> tabWalk;
    for (const Row& row : rows) {
      const QString name = QString::fromLatin1(row.name);
      QWidget* widget = form_->findChild<QWidget*>(name);
      QVERIFY2(widget != nullptr, row.name);
      // The class name comes from the meta-object and includes the namespace, hence
      // "zelvora::TextPane" in the table.
      QCOMPARE(QString(widget->metaObject()->className()), QString(row.kind));
      QCOMPARE(widget->parentWidget()->objectName(), QString(row.parent));
      // Geometry is relative to the parent, so the numbers of a button in a group count from that
      // group's corner, not from the window's.
      QCOMPARE(widget->geometry(), row.geometry);
      QString caption;
      // The classes tried here do not derive from one another, so at most one cast succeeds. A
      // plain QFrame such as Panel3 matches none and keeps the empty caption.
      if (auto* b = qobject_cast<QPushButton*>(widget)) caption = b->text();
      if (auto* g = qobject_cast<QGroupBox*>(widget)) caption = g->title();
      if (auto* l = qobject_cast<QLabel*>(widget)) caption = l->text();
      if (auto* e = qobject_cast<QLineEdit*>(widget)) caption = e->text();
      if (auto* p = qobject_cast<TextPane*>(widget)) caption = p->toPlainText();
      QCOMPARE(caption, QString::fromUtf8(row.caption));
      QVERIFY2(widget->isVisible() == row.visible, row.name);
      // The hidden reserved button is the exception: its step is -1, yet its policy still accepts
      // Tab. The walk passes over it because a hidden widget takes no focus.
      QVERIFY2(((widget->focusPolicy() & Qt::TabFocus) != 0) == (row.tabStep >= 0 || !row.visible),
               row.name);
      if (row.tabStep >= 0) tabWalk.push_back(&row);
    }
    // The table is grouped by place on the window, so it has to be sorted by step before it can be
    // walked.
    std::sort(tabWalk.begin(), tabWalk.end(),
              [](const Row* a, const Row* b) { return a->tabStep < b->tabStep; });

    // Tab walks the controls in that order and comes back to the first; Shift+Tab goes back.
    upper()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(upper()));
    // Starts at 1 because the focus is already on step 0. With 42 controls, the 42nd Tab gives 42
    // % 42 = 0 and must be back in the upper pane.
    for (std::size_t step = 1; step <= tabWalk.size(); ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      const char* expected = tabWalk[step % tabWalk.size()]->name;
      QVERIFY2(QApplication::focusWidget() != nullptr, expected);
      QCOMPARE(QApplication::focusWidget()->objectName(), QString(expected));
    }
    // The walk ended in the upper pane, so one step back must wrap round to the last control, the
    // key field with step 41.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("edtXORKey"));
  }

  // Later children lie on top: the panels over the group frames' upper borders.
  void stackingOrder() {
    QStringList order;
    // Qt keeps sibling widgets in children() from bottom to top, so the order of this list is the
    // stacking order.
    for (QObject* child : control<QWidget>("clientArea")->children()) {
      // Children that are no widgets take no part in the stacking and are left out.
      if (child->isWidgetType()) order << child->objectName();
    }
    QCOMPARE(order,
             (QStringList{"Label1", "grbEncode", "grbDecode", "BitBtn15", "BitBtn16", "BitBtn17",
                          "BitBtn18", "edtXORKey", "Panel1", "Panel2", "Panel3"}));
  }

  void windowSettings() {
    QCOMPARE(form_->objectName(), QString("Form1"));
    QCOMPARE(form_->windowTitle(), QString("Zelvora v1.2 - Quorvel"));
    QCOMPARE(form_->size(), QSize(784, 562));
    QCOMPARE(form_->font().family(), QString("Tahoma"));
    QCOMPARE(form_->font().pointSize(), 8);
    auto* key = control<QLineEdit>("edtXORKey");
    // The layout's red (255, 0, 0), darkened the least that reads at 4.5:1 on the field.
    const QColor keyText = key->palette().color(QPalette::Active, QPalette::Text);
    // Hue 0 and full saturation together mean that only red is left: green and blue are both 0,
    // whatever the darkening.
    QCOMPARE(keyText.hslHue(), 0);
    QCOMPARE(keyText.hslSaturation(), 255);
    QVERIFY(ContrastRatio(keyText, key->palette().color(QPalette::Active, QPalette::Base)) >= 4.5);
    // Limits the darkening from the other side. On a white field, for example, red 255 gives about
    // 4.0:1, which is too little, and 224 gives about 5:1, so a value between them is enough.
    QVERIFY(keyText.red() >= 0xE0);
    QCOMPARE(key->font().family(), QString("Tahoma"));
    auto* lastJobPanel = control<QFrame>("Panel3");
    QVERIFY(lastJobPanel->autoFillBackground());
    QCOMPARE(lastJobPanel->palette().color(lastJobPanel->backgroundRole()),
             QColor(0xFD, 0xFD, 0xFD));
    for (const char* name : {"Panel1", "Panel2", "Panel3"}) {
      auto* panel = control<QFrame>(name);
      QCOMPARE(panel->frameShape(), QFrame::Panel);
      QCOMPARE(panel->frameShadow(), QFrame::Raised);
    }
    for (const char* name : {"Panel1", "Panel2"}) {
      auto* panel = control<QLabel>(name);
      QVERIFY(panel->autoFillBackground());
      QCOMPARE(panel->backgroundRole(), QPalette::Button);
      QCOMPARE(panel->alignment(), Qt::AlignCenter);
    }
    for (TextPane* pane : {upper(), lower()}) {
      QCOMPARE(pane->lineWrapMode(), TextPane::NoWrap);
      QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      // Otherwise Tab would be typed into the pane, and the Tab walk checked in layout would stop
      // there.
      QVERIFY(pane->tabChangesFocus());
      QVERIFY(!pane->isReadOnly());
    }
  }

  // Smaller than its controls, the window scrolls; bigger, it leaves empty space. Controls never
  // move or stretch.
  void resizingScrollsAndNeverStretches() {
    auto* scroll = control<QScrollArea>("clientScroll");
    auto* canvas = control<QWidget>("clientArea");
    QWidget* exitButton = control<QPushButton>("BitBtn16");
    form_->resize(400, 300);
    // The scroll bars appear only after the resize has been handled, so the first one is waited
    // for; the second can then be read at once.
    QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    QCOMPARE(canvas->size(), QSize(784, 562));
    QCOMPARE(exitButton->geometry(), QRect(696, 528, 75, 25));
    form_->resize(1000, 800);
    QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
    // The position is compared too: in a bigger window the canvas must stay at the top left
    // corner, neither centred nor widened.
    QCOMPARE(canvas->geometry(), QRect(0, 0, 784, 562));
    QCOMPARE(exitButton->geometry(), QRect(696, 528, 75, 25));
  }
};

int main(int argc, char** argv) {
  // Must be set before the application object exists to take effect. At 96 dpi an 8 point font is
  // 8 × 96 / 72, about 10.7 pixels, on each screen, which the sizes in pixels rely on.
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  // Widgets need a living application object. The tests' windows are gone after cleanup, and test,
  // declared later, is destroyed before it.
  TApplication application(argc, argv);
  MainWindowTest test;
  // Returns the number of failed tests, so the program exits with 0 only when none failed.
  return QTest::qExec(&test, argc, argv);
}

#include "Main_test.moc"
