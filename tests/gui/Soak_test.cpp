// A soak test of the real main window, offscreen: a seeded random sequence of user actions
// (typing, pasting random bytes and Korean text, clicking any button, Ctrl+A, key-field edits,
// the About window), and after each one the window's rules are checked: a command never changes
// its source pane; a refused check or an error leaves both panes and the last-job line as they
// were; the last-job line shows the last completed command that sets one.
//
// The seed is printed first; it is 1 unless ZELVORA_SOAK_SEED=<seed> gives another (to explore
// or to replay a run). ZELVORA_SOAK_ACTIONS
// sets the number of actions (2,000 by default).

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "app/Application.h"
#include "app/Main.h"
#include "app/about/About.h"
#include "app/textview/TextPane.h"
#include "codecs/CodePage.h"
#include "tests/gui/DialogWatcher.h"
#include "tests/support/QtText.h"
#include "tests/support/RecordingFrontEnd.h"

using namespace zelvora;

namespace {

// An unset or empty variable gives 1. Base 0 lets the seed be written in decimal, in hexadecimal
// with 0x or in octal with a leading 0, so "0x10" seeds 16 and "010" seeds 8.
std::uint64_t seedFromEnvironment() {
  if (const char* given = std::getenv("ZELVORA_SOAK_SEED"); given != nullptr && *given != '\0') {
    return std::strtoull(given, nullptr, 0);
  }
  // A fixed seed by default, so that every run of the suite tries the same actions.
  return 1;
}

// The count is read as decimal. A value of 0 or less, or text that does not start with a number,
// runs no action at all.
int actionsFromEnvironment() {
  const char* given = std::getenv("ZELVORA_SOAK_ACTIONS");
  return given != nullptr && *given != '\0' ? std::atoi(given) : 2000;
}

}  // namespace

// Receives the addresses that the program asks the system to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // It grows over the whole run, so clickButton() compares it with its value just before the
  // click.
  int opened = 0;
 public Q_SLOTS:
  // QDesktopServices calls this slot by the name given to setUrlHandler(), so the name, the QUrl
  // parameter and its being a slot must stay.
  void openUrl(const QUrl&) { ++opened; }
};

class SoakTest : public QObject {
  Q_OBJECT

 private:
  // Both windows are null until soak() creates them, and control() searches this one alone.
  std::unique_ptr<TForm1> form_;
  std::unique_ptr<TfrmAbout> about_;
  UrlCatcher catcher_;
  // The choices of actions and of their data all draw from this one generator. Adding, removing or
  // reordering a draw therefore changes the actions that a given seed leads to.
  std::mt19937_64 random_;
  std::deque<std::string> recent_;  // the last actions, for the failure report
  // Carried from action to action: only a completed click on a command with a last-job text
  // changes it.
  QString expectedLastJob_ = FromUtf8(kLastJobAtStart);
  // Indexed by the integer value of Outcome, so the order here and in the closing line of soak()
  // depends on the order of that enum.
  int outcomes_[4] = {0, 0, 0, 0};  // clicks done, refused, failed, not built
  std::size_t longestPane_ = 0;
  // The first broken rule, or empty while all have held.
  QString problem_;

  // A missing control ends the program through qFatal(), so callers use the result without
  // checking it for null.
  template <typename T>
  T* control(const QString& name) {
    T* widget = form_->findChild<T*>(name);
    if (widget == nullptr) qFatal("no control %s", qPrintable(name));
    return widget;
  }
  TextPane* paneWidget(Pane pane) {
    return control<TextPane>(pane == Pane::encode ? "mmEncode" : "mmDecode");
  }
  QString lastJob() { return control<QLabel>("lblLastJob")->text(); }

  // A number from 0 to n - 1; n must not be 0. The remainder favours low numbers slightly, which
  // does not matter for the small n used here.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
  Pane anyPane() { return below(2) == 0 ? Pane::encode : Pane::decode; }
  static const char* paneName(Pane pane) { return pane == Pane::encode ? "upper" : "lower"; }

  // Called before the action is carried out, so that the last line of a failure report is the
  // action that broke the rule. The thirteenth entry pushes out the oldest.
  void note(std::string action) {
    recent_.push_back(std::move(action));
    if (recent_.size() > 12) recent_.pop_front();
  }
  // Records a broken rule without leaving the caller, since a QVERIFY in a helper would return
  // from that helper alone and not from soak(). Code after a failed expect() still runs and must
  // guard its own indexing. Later problems are dropped, as they may only follow from the first.
  void expect(bool holds, const QString& what) {
    if (!holds && problem_.isEmpty()) problem_ = what;
  }

  // Copies of the texts, so a snapshot taken before an action stays as it was while the window
  // changes.
  struct Snapshot {
    std::string upper, lower, keyField;
    QString lastJob;
  };
  Snapshot snapshot() {
    return {form_->readPane(Pane::encode), form_->readPane(Pane::decode), form_->readKeyField(),
            lastJob()};
  }

  // Text a user may type or paste: ASCII letters, digits, signs, Base64 and percent characters,
  // spaces and Korean syllables.
  QString someText(std::size_t length) {
    static const QString kAscii = QStringLiteral(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=%-_$ .!#`~*@");
    QString text;
    for (std::size_t i = 0; i < length; ++i) {
      if (below(4) == 0) {
        // There are 11172 precomposed syllables, so the largest draw, 11171, gives 0xD7A3, the
        // last of them.
        text += QChar(static_cast<char16_t>(0xAC00 + below(11172)));  // a Hangul syllable
      } else {
        text += kAscii[static_cast<qsizetype>(below(static_cast<std::size_t>(kAscii.size())))];
      }
    }
    return text;
  }

  // Bytes of any value but zero, as the pane layer shows them.
  QString someBytes(std::size_t length) {
    std::string bytes(length, '\0');
    // The draw is 0 to 254 and the added 1 makes it 1 to 255, which leaves out the zero byte.
    for (char& b : bytes) b = static_cast<char>(1 + below(255));
    return QString::fromStdU16String(CodePageToUtf16(bytes));
  }

  // Key presses that carry the text (QTest::keyClicks takes Latin-1 alone).
  static void typeInto(QWidget* widget, const QString& text) {
    // One key event for each UTF-16 unit. The characters of someText() are one unit long, so no
    // surrogate pair is split between two events.
    for (const QChar c : text) {
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }

  // ---------------------------------------------------------------------------------------------
  // The actions

  void typeText() {
    const Pane pane = anyPane();
    const QString text = someText(1 + below(20));
    note(std::string("type into the ") + paneName(pane) + " pane: " + text.toStdString());
    const Snapshot before = snapshot();
    typeInto(paneWidget(pane), text);
    // About one time in three a line break follows, so the panes come to hold several lines.
    if (below(3) == 0) QTest::keyClick(paneWidget(pane), Qt::Key_Return);
    expectOtherPaneKept(pane, before);
  }

  void paste(bool randomBytes) {
    const Pane pane = anyPane();
    // Random bytes number 1 to 200. The other text is 1 to 60 characters, a CR LF pair and 5 more,
    // so it always brings a line break into the pane.
    const QString text =
        randomBytes ? someBytes(1 + below(200)) : someText(1 + below(60)) + "\r\n" + someText(5);
    note(std::string("paste ") + (randomBytes ? "random bytes" : "Korean text") + " into the " +
         paneName(pane) + " pane");
    const Snapshot before = snapshot();
    QApplication::clipboard()->setText(text);
    // Pasting through the clipboard and the key press takes the same way into the pane as a user's
    // paste.
    QTest::keyClick(paneWidget(pane), Qt::Key_V, Qt::ControlModifier);
    expectOtherPaneKept(pane, before);
  }

  void selectAll() {
    const Pane pane = anyPane();
    const bool shift = below(2) == 0;
    note(std::string("Ctrl+") + (shift ? "Shift+" : "") + "A in the " + paneName(pane) + " pane");
    const Snapshot before = snapshot();
    QTest::keyClick(paneWidget(pane), Qt::Key_A,
                    Qt::ControlModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier));
    const TextPane::Cursor cursor = paneWidget(pane)->textCursor();
    // The selection must run from the first position to the last. In an empty pane both ends are 0
    // and the check holds as well.
    expect(cursor.selectionStart() == 0 &&
               cursor.selectionEnd() == paneWidget(pane)->toPlainText().size(),
           "Ctrl+A did not select the whole pane");
    expect(snapshot().upper == before.upper && snapshot().lower == before.lower,
           "Ctrl+A changed a pane");
  }

  // The key acts on whatever cursor or selection earlier actions left: after Ctrl+A it can empty
  // the pane, in an empty pane it has nothing to erase. So only the other pane is checked.
  void eraseInPane() {
    const Pane pane = anyPane();
    const bool all = below(2) == 0;
    note(std::string(all ? "Delete" : "Backspace") + " in the " + paneName(pane) + " pane");
    const Snapshot before = snapshot();
    QTest::keyClick(paneWidget(pane), all ? Qt::Key_Delete : Qt::Key_Backspace);
    expectOtherPaneKept(pane, before);
  }

  void editKeyField() {
    // Decimal and hexadecimal forms, signs, blanks, entries without digits, and values next to the
    // 32-bit limits: $FFFFFFFF is 2^32 - 1 and $100000000 is 2^32. Whether an entry is a valid key
    // is not judged here; the next click on a command that reads the field shows it.
    static const char* const kKeys[] = {
        "8461", "$FF", "-1", " 12",       "0x1f",       "x10",         "",
        "12 ",  "abc", "-",  "$FFFFFFFF", "2147483648", "-2147483648", "$100000000"};
    QLineEdit* key = control<QLineEdit>("edtXORKey");
    const Snapshot before = snapshot();
    if (below(3) == 0) {
      const QString text = someText(1 + below(4));
      note("type into the key field: " + text.toStdString());
      // The field is not cleared first, so these characters join what it already holds.
      typeInto(key, text);
    } else {
      const char* text = kKeys[below(std::size(kKeys))];
      note(std::string("key field set to '") + text + "'");
      key->clear();
      QTest::keyClicks(key, QString::fromLatin1(text));
    }
    const Snapshot after = snapshot();
    expect(after.upper == before.upper && after.lower == before.lower,
           "editing the key field changed a pane");
  }

  // Predicts the result by running the command on a recording front end, then clicks the real
  // button and compares the window with the prediction. The refused and failed outcomes leave
  // early; the checks after the switch are for completed commands.
  void clickButton(const Command& command) {
    note("click " + std::string(command.button) + " (" + std::string(command.caption) + ")");
    const Snapshot before = snapshot();

    // The same row on a recording front end with the same texts says what must happen.
    RecordingFrontEnd shadow;
    // The shadow must start from the texts the window holds before the click, or its outcome and
    // result would say nothing about the window's.
    shadow.upper = before.upper;
    shadow.lower = before.lower;
    shadow.keyField = before.keyField;
    CommandEnvironment environment = MakeEnvironment(DefaultRc4Key());
    const Outcome outcome = RunCommand(command, shadow, environment);
    ++outcomes_[static_cast<int>(outcome)];

    const int urlsBefore = catcher_.opened;
    // The click happens inside AcceptDialogs(), which accepts the boxes it brings up and returns
    // what it saw of them. The checks below read their number, text, icon and widget.
    const auto seen = AcceptDialogs(
        [&] { QTest::mouseClick(control<QPushButton>(FromUtf8(command.button)), Qt::LeftButton); });
    const Snapshot after = snapshot();

    if (command.source != Pane::none) {
      expect((command.source == Pane::encode ? after.upper : after.lower) ==
                 (command.source == Pane::encode ? before.upper : before.lower),
             "the command changed its source pane");
    }
    switch (outcome) {
      case Outcome::refused:
      case Outcome::failed:
        expect(after.upper == before.upper && after.lower == before.lower,
               "a refused or failed command changed a pane");
        expect(after.lastJob == before.lastJob, "a refused or failed command set the last job");
        expect(seen.size() == 1, "a refused or failed command showed no single box");
        // The size is tested again because expect() does not stop here, and seen[0] needs an
        // entry.
        if (outcome == Outcome::refused && seen.size() == 1) {
          expect(seen[0].text == FromUtf8(shadow.messages.front()), "the wrong message");
        }
        if (outcome == Outcome::failed && seen.size() == 1) {
          expect(seen[0].icon == QMessageBox::Critical, "an error box without the error icon");
        }
        return;
      // Nothing in this test presses a cancel button, so this outcome counts as a broken rule.
      case Outcome::cancelled:
        expect(false, "a command cancelled with nobody cancelling it");
        return;
      case Outcome::done:
        break;
    }
    if (command.action == Action::transform && command.target != Pane::none) {
      const std::string written = command.target == Pane::encode ? after.upper : after.lower;
      // The shadow holds the result as the command wrote it, while the window's text was read back
      // from a real pane, so the result is first put into the form a pane gives back.
      expect(written == AsPaneShowsIt(shadow.pane(command.target)),
             "the target pane does not show the command's result");
    }
    if (command.action == Action::transform && command.target == Pane::none) {
      expect(after.upper == before.upper && after.lower == before.lower,
             "a command without a target changed a pane");
    }
    if (command.action != Action::transform) {
      expect(after.upper == before.upper && after.lower == before.lower,
             "a shell button changed a pane");
    }
    if (command.action == Action::showMessage) {
      expect(seen.size() == 1 && seen[0].text == FromUtf8(command.message), "no announcement");
    }
    if (command.action == Action::showAbout) {
      // Comparing the widget itself proves that the window shown is the one frmAbout points to,
      // not just some dialog.
      expect(seen.size() == 1 && seen[0].widget == about_.get(), "the About window was not shown");
    }
    if (command.action == Action::openHomepage) {
      expect(catcher_.opened == urlsBefore + 1, "the homepage was not opened");
    }
    if (command.action == Action::closeWindow) {
      expect(!form_->isVisible(), "the exit button left the window open");
      // Closing only hides the window, so its panes keep their texts; it is shown again because
      // the following actions need it.
      form_->show();
      QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    // A command without a last-job text leaves the line alone, so the expectation keeps the text
    // of an earlier command.
    if (!command.lastJob.empty()) expectedLastJob_ = FromUtf8(command.lastJob);
  }

  // Shared by typing, pasting and erasing. What happened to the pane that was acted on is not
  // checked here.
  void expectOtherPaneKept(Pane typedInto, const Snapshot& before) {
    const Snapshot after = snapshot();
    expect((typedInto == Pane::encode ? after.lower : after.upper) ==
               (typedInto == Pane::encode ? before.lower : before.upper),
           "typing into one pane changed the other");
  }

  void step() {
    const auto table = CommandTable();
    // Of 20 equally likely draws, 3 type, 3 paste, and 1 each selects, erases, edits the key field
    // and opens About. The other 10, half of all actions, click a random row of the table.
    switch (below(20)) {
      case 0:
      case 1:
      case 2:
        typeText();
        break;
      case 3:
      case 4:
        paste(true);
        break;
      case 5:
        paste(false);
        break;
      case 6:
        selectAll();
        break;
      case 7:
        eraseInPane();
        break;
      case 8:
        editKeyField();
        break;
      case 9:
        clickButton(*FindCommand("BitBtn15"));  // open and close About
        break;
      default:
        clickButton(table[below(table.size())]);
        break;
    }
    longestPane_ = std::max(
        {longestPane_, form_->readPane(Pane::encode).size(), form_->readPane(Pane::decode).size()});
    // Checked after every kind of action, so typing or pasting that touched the line is noticed
    // too.
    expect(lastJob() == expectedLastJob_,
           "the last-job line does not show the last completed command that sets one");
  }

 private Q_SLOTS:
  void soak() {
    const std::uint64_t seed = seedFromEnvironment();
    const int actions = actionsFromEnvironment();
    std::printf("soak seed %llu, %d actions (replay: ZELVORA_SOAK_SEED=%llu)\n",
                static_cast<unsigned long long>(seed), actions,
                static_cast<unsigned long long>(seed));
    // Flushed before the first action, so the seed is known even if the program crashes during the
    // run.
    std::fflush(stdout);
    random_.seed(seed);

    QApplication::setQuitOnLastWindowClosed(false);  // the exit button is clicked, too
    const QUrl homepage(FromUtf8(settings::kHomepage));
    // Addresses with the homepage's scheme now go to catcher_ instead of the system's browser.
    QDesktopServices::setUrlHandler(homepage.scheme(), &catcher_, "openUrl");
    form_ = std::make_unique<TForm1>();
    about_ = std::make_unique<TfrmAbout>();
    // A plain pointer to a window that about_ owns; it must be set before the first click that
    // opens About.
    frmAbout = about_.get();
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));

    for (int i = 0; i < actions; ++i) {
      step();
      // Stops at the first broken rule. The same seed with ZELVORA_SOAK_ACTIONS set to the
      // reported action number ends a replay at that action.
      if (!problem_.isEmpty()) {
        QString report = QStringLiteral("seed %1, action %2 of %3: %4\nlast actions:")
                             .arg(seed)
                             .arg(i + 1)
                             .arg(actions)
                             .arg(problem_);
        for (const std::string& action : recent_) report += "\n  " + QString::fromStdString(action);
        QFAIL(qPrintable(report));
      }
    }
    std::printf(
        "soak: %d actions done, every rule held; clicks: %d done, %d refused, %d failed; longest "
        "pane %zu bytes\n",
        actions, outcomes_[0], outcomes_[1], outcomes_[2], longestPane_);
    QDesktopServices::unsetUrlHandler(homepage.scheme());
    // Cleared before about_ is reset, so that the global pointer never refers to a destroyed
    // window.
    frmAbout = nullptr;
    about_.reset();
    form_.reset();
  }
};

int main(int argc, char** argv) {
  // The attribute has to be set before the application object is constructed.
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TApplication application(argc, argv);
  // Declared after the application and so destroyed before it, which matters when a failed run
  // leaves the windows to the destructor of the test.
  SoakTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "Soak_test.moc"
