// The text pane on its own: editing keys, clipboard, mouse, drag-selection, drops, the input
// filter, the primary selection, input method, focus, the unchanged write, and a 10 MiB single
// line. Run offscreen, and again under Xvfb, where the system has a primary selection.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>
#include <thread>

#include "app/BusyCursor.h"
#include "app/textview/TextPane.h"

using zelvora::TextPane;

namespace {

// A pane state written as text: '|' marks the caret, '^' the anchor when there is a selection.
struct State {
  // The text with the marks taken out. The positions below index into this string, not into the
  // marked one.
  QString text;
  // Counted in UTF-16 units, as QString does, so a surrogate pair takes two. Equal values mean
  // that nothing is selected.
  qsizetype caret = 0, anchor = 0;
};

// Reads the marked form and show() writes it back. The string must hold one '|' and at most one
// '^', and neither character can stand for itself. "a^bc|d" has the anchor mark at 1 and the caret
// mark at 4, which gives text "abcd", anchor 1 and caret 3.
State parse(QString m) {
  State s;
  const qsizetype a = m.indexOf(u'^'), c = m.indexOf(u'|');
  if (a < 0) {
    m.remove(c, 1);
    s.caret = s.anchor = c;
  } else if (a < c) {
    // The later mark goes first, so that the index of the earlier one is still right when it is
    // removed in turn. The caret's index also counted the '^' in front of it, hence the minus one.
    m.remove(c, 1);
    m.remove(a, 1);
    s.anchor = a;
    s.caret = c - 1;
  } else {
    // A backward selection is the mirror image: "a|bc^d" has the caret mark at 1 and the anchor
    // mark at 4, so the caret stays 1 and the anchor becomes 3.
    m.remove(a, 1);
    m.remove(c, 1);
    s.caret = c;
    s.anchor = a - 1;
  }
  s.text = m;
  return s;
}

// QCOMPARE that names the table row it fails in.
#define COMPARE_IN(actual, expected, name)                                            \
  do {                                                                                \
    if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)) { \
      qWarning("in case: %s", name);                                                  \
      return;                                                                         \
    }                                                                                 \
  } while (false)

// The caret and the anchor are counted in characters, as the marked text holds them.
QString show(const TextPane& pane) {
  QString out = pane.text();
  const qsizetype c = pane.characterOffset(pane.cursorPosition());
  const qsizetype a = pane.characterOffset(pane.anchorPosition());
  if (a != c) {
    if (a > c) {
      out.insert(a, u'^');
      out.insert(c, u'|');
    } else {
      out.insert(c, u'|');
      out.insert(a, u'^');
    }
  } else {
    out.insert(c, u'|');
  }
  return out;
}

void setState(TextPane& pane, const QString& marked) {
  const State s = parse(marked);
  pane.setText(s.text);
  pane.setSelection(pane.positionOfCharacter(s.anchor), pane.positionOfCharacter(s.caret));
}

// One key press, or a run of typed text when `typed` is set.
struct Step {
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  // When this is not null it wins, and key and modifiers are ignored. It points at a string
  // literal, so nothing has to own or free it.
  const char16_t* typed = nullptr;
};
Step key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
  return {k, m, nullptr};
}
// The unknown key only fills the field; keySequences() looks at the text first and does not send
// it.
Step type(const char16_t* t) {
  return {Qt::Key_unknown, Qt::NoModifier, t};
}
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;

// One row of keySequences(). States are in the marked form of parse(). The clipboard fields are
// tested as pointers, so leaving one out skips its step, while an empty literal still counts as
// given.
struct KeyCase {
  const char* name;
  const char16_t* before;
  std::vector<Step> steps;
  const char16_t* after;
  const char16_t* clipboardBefore = nullptr;  // set before the keys when given
  const char16_t* clipboardAfter = nullptr;   // checked after the keys when given
};

class TextPaneTest : public QObject {
  Q_OBJECT

 private:
  // A widget can be a plain member here because QTEST_MAIN creates the application before the test
  // object. The two panes are children of this window and are deleted with it, so the pointers
  // below own nothing.
  QWidget window_;
  TextPane* pane_ = nullptr;
  TextPane* other_ = nullptr;

  // x of the boundary before `position` on a one-line text, by the font's own measure.
  double referenceX(const QString& line, qsizetype position) const {
    // With kerning on, the width of a prefix would depend on which letters stand next to each
    // other, "AV" for instance. Without it each character adds its own advance, which is how the
    // pane is expected to place its boundaries.
    QFont f = pane_->font();
    f.setKerning(false);
    return QFontMetricsF(f).horizontalAdvance(line.left(position));
  }
  // Viewport x of the left edge of the text at scroll position 0.
  int textLeft() const {
    // cursorRect() is in viewport coordinates, so adding the scroll value undoes any scrolling.
    // The result stays valid while the view scrolls sideways, which lets a test take it once and
    // use it for distant positions.
    return pane_->cursorRect(0).x() + pane_->horizontalScrollBar()->value() -
           int(referenceX(pane_->text(), 0));
  }

 private slots:
  // Runs once, before the other slots. The window must be exposed and active before a pane can
  // hold the focus, and focus arrives through the event loop, hence the waiting checks.
  void initTestCase() {
    auto* layout = new QVBoxLayout(&window_);
    pane_ = new TextPane(&window_);
    other_ = new TextPane(&window_);
    layout->addWidget(pane_);
    layout->addWidget(other_);
    // Set on the window so that both panes inherit it. A size in pixels, unlike one in points,
    // does not change with the screen's resolution, which keeps positions comparable between the
    // offscreen run and the one under Xvfb.
    QFont f("DejaVu Sans");
    f.setPixelSize(13);
    window_.setFont(f);
    window_.resize(480, 400);
    window_.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window_));
    window_.activateWindow();
    pane_->setFocus();
    QTRY_VERIFY(pane_->hasFocus());
  }

  // Runs before each test slot. It gives the keyboard back to pane_, which a previous test may
  // have handed to other_.
  void init() {
    pane_->setText(QString());
    pane_->setFocus();
  }

  // Expected states are what a plain-text editor leaves on these keys: a line break is one
  // character, so is a character of two bytes, Home/End stay on the caret's line, Ctrl+Right
  // stops at the start of the next word.
  void keySequences() {
    const std::vector<KeyCase> cases = {
        {"typing", u"|", {type(u"abc")}, u"abc|"},
        {"typing replaces the selection", u"a^bc|d", {type(u"X")}, u"aX|d"},
        {"Enter inserts a line break", u"ab|cd", {key(Qt::Key_Return)}, u"ab\n|cd"},
        {"keypad Enter too", u"ab|", {key(Qt::Key_Enter, Qt::KeypadModifier)}, u"ab\n|"},
        {"Backspace at the start", u"|ab", {key(Qt::Key_Backspace)}, u"|ab"},
        {"Backspace joins lines", u"ab\n|cd", {key(Qt::Key_Backspace)}, u"ab|cd"},
        {"Backspace a selection", u"a^bc|d", {key(Qt::Key_Backspace)}, u"a|d"},
        {"Backspace a character of two bytes", u"a한|b", {key(Qt::Key_Backspace)}, u"a|b"},
        {"Delete a character of two bytes", u"a|한b", {key(Qt::Key_Delete)}, u"a|b"},
        {"Delete at the end", u"ab|", {key(Qt::Key_Delete)}, u"ab|"},
        {"Delete joins lines", u"ab|\ncd", {key(Qt::Key_Delete)}, u"ab|cd"},
        {"Delete a backward selection", u"a|bc^d", {key(Qt::Key_Delete)}, u"a|d"},
        {"Ctrl+Backspace a word", u"foo bar|", {key(Qt::Key_Backspace, kCtrl)}, u"foo |"},
        {"Home", u"ab\ncd|ef", {key(Qt::Key_Home)}, u"ab\n|cdef"},
        {"End", u"ab\n|cd\nef", {key(Qt::Key_End)}, u"ab\ncd|\nef"},
        {"Ctrl+Home", u"ab\ncd|", {key(Qt::Key_Home, kCtrl)}, u"|ab\ncd"},
        {"Ctrl+End", u"a|b\ncd", {key(Qt::Key_End, kCtrl)}, u"ab\ncd|"},
        {"Shift+End selects to the line end", u"a|bc\nd", {key(Qt::Key_End, kShift)}, u"a^bc|\nd"},
        {"Shift+Ctrl+End", u"a|b\ncd", {key(Qt::Key_End, kShift | kCtrl)}, u"a^b\ncd|"},
        {"Shift+Right twice",
         u"|abc",
         {key(Qt::Key_Right, kShift), key(Qt::Key_Right, kShift)},
         u"^ab|c"},
        {"Shift+Left back over the anchor",
         u"a^b|c",
         {key(Qt::Key_Left, kShift), key(Qt::Key_Left, kShift)},
         u"|a^bc"},
        {"Left collapses a selection to its start", u"a^bc|d", {key(Qt::Key_Left)}, u"a|bcd"},
        {"Right collapses a selection to its end", u"a|bc^d", {key(Qt::Key_Right)}, u"abc|d"},
        {"Right over a line break", u"a|\nb", {key(Qt::Key_Right), key(Qt::Key_Right)}, u"a\nb|"},
        {"Right over a character of two bytes", u"|한x", {key(Qt::Key_Right)}, u"한|x"},
        {"Left over a line break", u"a\n|b", {key(Qt::Key_Left)}, u"a|\nb"},
        {"Shift+Left over Korean", u"가나|", {key(Qt::Key_Left, kShift)}, u"가|나^"},
        {"Left at the start", u"|ab", {key(Qt::Key_Left)}, u"|ab"},
        {"Ctrl+Right to the next word", u"|foo bar", {key(Qt::Key_Right, kCtrl)}, u"foo |bar"},
        {"Ctrl+Right stops at punctuation", u"|foo.bar", {key(Qt::Key_Right, kCtrl)}, u"foo|.bar"},
        {"Ctrl+Left to the word start", u"foo bar|", {key(Qt::Key_Left, kCtrl)}, u"foo |bar"},
        {"Ctrl+Left over spaces", u"foo  |bar", {key(Qt::Key_Left, kCtrl)}, u"|foo  bar"},
        {"Shift+Ctrl+Left selects a word",
         u"foo bar|",
         {key(Qt::Key_Left, kShift | kCtrl)},
         u"foo |bar^"},
        {"Down keeps the column over a short line",
         u"abc|d\nx\nabcd",
         {key(Qt::Key_Down), key(Qt::Key_Down)},
         u"abcd\nx\nabc|d"},
        {"Up on the first line goes to the start", u"ab|c\nd", {key(Qt::Key_Up)}, u"|abc\nd"},
        {"Down on the last line goes to the end", u"a\nb|c", {key(Qt::Key_Down)}, u"a\nbc|"},
        {"Shift+Down selects a line", u"|ab\ncd", {key(Qt::Key_Down, kShift)}, u"^ab\n|cd"},
        {"Ctrl+A is not the pane's", u"a|b", {key(Qt::Key_A, kCtrl)}, u"a|b"},
        {"undo a typed run", u"x|", {type(u"abc"), key(Qt::Key_Z, kCtrl)}, u"x|"},
        {"undo then Ctrl+Y",
         u"x|",
         {type(u"abc"), key(Qt::Key_Z, kCtrl), key(Qt::Key_Y, kCtrl)},
         u"xabc|"},
        {"undo then Ctrl+Shift+Z",
         u"x|",
         {type(u"ab"), key(Qt::Key_Z, kCtrl), key(Qt::Key_Z, kCtrl | kShift)},
         u"xab|"},
        {"undo restores a deleted selection",
         u"a^bc|d",
         {key(Qt::Key_Delete), key(Qt::Key_Z, kCtrl)},
         u"a^bc|d"},
        {"undo steps over Enter",
         u"ab|",
         {key(Qt::Key_Return), type(u"c"), key(Qt::Key_Z, kCtrl)},
         u"ab\n|"},
        {"undo twice",
         u"ab|",
         {key(Qt::Key_Return), type(u"c"), key(Qt::Key_Z, kCtrl), key(Qt::Key_Z, kCtrl)},
         u"ab|"},
        {"typing after undo drops the redo",
         u"|",
         {type(u"a"), key(Qt::Key_Z, kCtrl), type(u"b"), key(Qt::Key_Y, kCtrl)},
         u"b|"},
        {"Ctrl+X cuts", u"a^bc|d", {key(Qt::Key_X, kCtrl)}, u"a|d", u"", u"bc"},
        {"Shift+Delete cuts", u"a|bc^d", {key(Qt::Key_Delete, kShift)}, u"a|d", u"", u"bc"},
        {"Ctrl+C copies", u"a^bc|d", {key(Qt::Key_C, kCtrl)}, u"a^bc|d", u"", u"bc"},
        {"Ctrl+Insert copies", u"a^bc|d", {key(Qt::Key_Insert, kCtrl)}, u"a^bc|d", u"", u"bc"},
        {"copy without a selection keeps the clipboard",
         u"ab|",
         {key(Qt::Key_C, kCtrl)},
         u"ab|",
         u"keep",
         u"keep"},
        {"Ctrl+V pastes over the selection", u"a^b|c", {key(Qt::Key_V, kCtrl)}, u"aXY|c", u"XY"},
        {"Shift+Insert pastes", u"a|", {key(Qt::Key_Insert, kShift)}, u"aXY|", u"XY"},
        {"pasted CR LF becomes one break", u"|", {key(Qt::Key_V, kCtrl)}, u"a\nb|", u"a\r\nb"},
        {"undo a paste", u"a|", {key(Qt::Key_V, kCtrl), key(Qt::Key_Z, kCtrl)}, u"a|", u"XY"},
        {"cut, move, paste",
         u"^ab|cd",
         {key(Qt::Key_X, kCtrl), key(Qt::Key_End), key(Qt::Key_V, kCtrl)},
         u"cdab|",
         u""},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const KeyCase& c : cases) {
      setState(*pane_, QString::fromUtf16(c.before));
      if (c.clipboardBefore) clipboard->setText(QString::fromUtf16(c.clipboardBefore));
      for (const Step& s : c.steps) {
        if (s.typed)
          QTest::keyClicks(pane_, QString::fromUtf16(s.typed));
        else
          QTest::keyClick(pane_, s.key, s.modifiers);
      }
      QVERIFY2(pane_->hasFocus(), c.name);
      COMPARE_IN(show(*pane_), QString::fromUtf16(c.after), c.name);
      if (c.clipboardAfter)
        COMPARE_IN(clipboard->text(), QString::fromUtf16(c.clipboardAfter), c.name);
    }
  }

  void pageKeysMoveByAPage() {
    QStringList lines;
    for (int i = 0; i < 200; ++i) lines << QString::number(i);
    pane_->setText(lines.join(u'\n'));
    const int page = pane_->verticalScrollBar()->pageStep();
    QVERIFY(page > 2);
    const auto caretLine = [this] { return pane_->buffer().lineOf(pane_->cursorPosition()); };
    QTest::keyClick(pane_, Qt::Key_PageDown);
    QCOMPARE(caretLine(), page);
    QCOMPARE(pane_->verticalScrollBar()->value(), page);
    QTest::keyClick(pane_, Qt::Key_PageDown, kShift);
    QCOMPARE(caretLine(), 2 * page);
    QCOMPARE(pane_->anchorPosition(), pane_->buffer().lineBegin(page));
    QTest::keyClick(pane_, Qt::Key_PageUp);
    QCOMPARE(caretLine(), page);
    QVERIFY(!pane_->hasSelection());
  }

  // The window's key handler sees Ctrl+A first, selects all and eats the key.
  void ctrlAThroughAnEventFilter() {
    struct Filter : QObject {
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
          auto* k = static_cast<QKeyEvent*>(e);
          if (k->key() == Qt::Key_A && (k->modifiers() & Qt::ControlModifier)) {
            // The cast holds because the filter is installed on pane_ alone. Returning true below
            // stops the event before the pane's own key handling sees it.
            static_cast<TextPane*>(o)->selectAll();
            return true;
          }
        }
        return false;
      }
    } filter;
    pane_->installEventFilter(&filter);
    setState(*pane_, u"ab|\ncd"_qs);
    // Shift is held as well, to show that the filter asks whether Ctrl is among the modifiers and
    // not whether it is the only one.
    QTest::keyClick(pane_, Qt::Key_A, kCtrl | kShift);
    QCOMPARE(show(*pane_), u"^ab\ncd|"_qs);
    // The same key without Ctrl passes the filter and is typed, replacing all that was just
    // selected, so only "a" is left.
    QTest::keyClick(pane_, Qt::Key_A);
    QCOMPARE(show(*pane_), u"a|"_qs);
    pane_->removeEventFilter(&filter);
  }

  // Tab has to travel between the panes instead of entering a tab character, so both texts are
  // checked after the round trip.
  void tabMovesTheFocus() {
    setState(*pane_, u"a|"_qs);
    QTest::keyClick(pane_, Qt::Key_Tab);
    QTRY_VERIFY(other_->hasFocus());
    // Shift+Tab reaches a widget as the key Backtab with Shift still held, so it is sent in that
    // form.
    QTest::keyClick(other_, Qt::Key_Backtab, kShift);
    QTRY_VERIFY(pane_->hasFocus());
    QCOMPARE(show(*pane_), u"a|"_qs);
    QCOMPARE(other_->text(), QString());
  }

  // The caret stands where the font puts each boundary, also far into a line that is cut into
  // many chunks and after edits in its middle; a click on a character's left part puts the caret
  // before it, on its right part after it.
  void caretAndClicksFollowTheFont() {
    QString line;
    // Narrow, wide and kerning-prone characters with spaces between them, 15 in all. Added until
    // the line holds at least 2000, it ends at 134 * 15 = 2010 characters, so the positions tested
    // below all exist.
    const QString pattern = u"iWm lj.AV Ta%7 "_qs;
    while (line.size() < 2000) line += pattern;
    pane_->setText(line);
    const int left = textLeft();
    // Setting the caret may scroll the view, so the scroll value is read after it. One pixel is
    // allowed because cursorRect() is in whole pixels and the font's measure is not. A failed
    // check returns from the lambda only, so the loop goes on to the next position.
    const auto checkCaret = [&](qsizetype k, const char* what) {
      pane_->setCursorPosition(k);
      const double expected =
          left + referenceX(pane_->text(), k) - pane_->horizontalScrollBar()->value();
      const int got = pane_->cursorRect(k).x();
      QVERIFY2(std::abs(got - expected) <= 1.0,
               qPrintable(QStringLiteral("%1: position %2 at %3, font says %4")
                              .arg(what)
                              .arg(k)
                              .arg(got)
                              .arg(expected)));
    };
    for (qsizetype k : std::vector<qsizetype>{0, 1, 5, 127, 128, 129, 600, 1337, 1999})
      checkCaret(k, "set");
    // Edits in the middle of the long line move the chunks after them.
    pane_->setCursorPosition(700);
    // Five characters typed and three taken back leave two, at 700 and 701. Deleting 300 to 560
    // then moves them back by 260, to 440 and 441.
    QTest::keyClicks(pane_, u"WWWWW"_qs);
    for (int i = 0; i < 3; ++i) QTest::keyClick(pane_, Qt::Key_Backspace);
    pane_->setSelection(300, 560);
    QTest::keyClick(pane_, Qt::Key_Delete);
    // 299 to 301 lie around the seam of the deletion, and 442 is the end of what was typed: 702 -
    // 260. The line now has 2010 + 2 - 260 = 1752 characters, so 1500 is still inside it.
    for (qsizetype k : std::vector<qsizetype>{0, 299, 300, 301, 441, 442, 1500, pane_->length()})
      checkCaret(k, "after edits");

    for (qsizetype k : std::vector<qsizetype>{0, 3, 9, 130, 1200}) {
      // Starting behind the character brings it into view and makes each click count: the first
      // must move the caret from k + 1 to k, the second back again. A click that did nothing would
      // fail.
      pane_->setCursorPosition(k + 1);
      const QString t = pane_->text();
      const double x0 = left + referenceX(t, k) - pane_->horizontalScrollBar()->value();
      // The width of the character itself. Clicking at a quarter and at three quarters keeps away
      // from the middle, where the answer flips; the first x is rounded down and the second up, so
      // rounding also leads away from it. That matters for an 'i' only a few pixels wide.
      const double w = referenceX(t, k + 1) - referenceX(t, k);
      const int y = pane_->cursorRect(k).center().y();
      QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {}, QPoint(int(x0 + w * 0.25), y));
      COMPARE_IN(pane_->cursorPosition(), k, "left part");
      QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {},
                        QPoint(int(std::ceil(x0 + w * 0.75)), y));
      COMPARE_IN(pane_->cursorPosition(), k + 1, "right part");
    }
  }

  void clicksPickTheLine() {
    pane_->setText(u"first\nsecond\nthird"_qs);
    const qsizetype third = pane_->bytes().find("third");
    const QRect r = pane_->cursorRect(third);
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {}, QPoint(r.x() + 1, r.center().y()));
    QCOMPARE(pane_->cursorPosition(), third);
    // Beyond the end of a line: the line's end.
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {},
                      QPoint(pane_->viewport()->width() - 5, r.center().y() - r.height()));
    QCOMPARE(pane_->cursorPosition(), qsizetype(pane_->bytes().find("\r\nthird")));
    // Shift+click extends.
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, kShift, QPoint(r.x() + 1, 2));
    QCOMPARE(show(*pane_), u"|first\nsecond^\nthird"_qs);
  }

  void doubleClickSelectsAWord() {
    pane_->setText(u"foo barbaz qux"_qs);
    // Position 6 lies inside "barbaz", which runs from 4 to 10, so the word has to be found in
    // both directions from the click.
    const QRect r = pane_->cursorRect(6);
    QTest::mouseDClick(pane_->viewport(), Qt::LeftButton, {}, QPoint(r.x() + 2, r.center().y()));
    QCOMPARE(pane_->selectedText(), u"barbaz"_qs);
  }

  void dragSelectsAndScrolls() {
    QStringList lines;
    for (int i = 0; i < 100; ++i) lines << u"line %1"_qs.arg(i);
    pane_->setText(lines.join(u'\n'));
    const QRect a = pane_->cursorRect(2);
    QTest::mousePress(pane_->viewport(), Qt::LeftButton, {}, QPoint(a.x() + 1, a.center().y()));
    const QRect b = pane_->cursorRect(qsizetype(pane_->bytes().find("line 2")) + 4);
    QTest::mouseMove(pane_->viewport(), QPoint(b.x(), b.center().y()));
    QCOMPARE(pane_->selectedText(), u"ne 0\nline 1\nline"_qs);
    // Held below the viewport, the view scrolls on its own and the selection follows.
    QTest::mouseMove(pane_->viewport(), QPoint(b.x(), pane_->viewport()->height() + 20));
    QTRY_VERIFY(pane_->verticalScrollBar()->value() > 3);
    QTest::mouseRelease(pane_->viewport(), Qt::LeftButton, {},
                        QPoint(b.x(), pane_->viewport()->height() + 20));
    const int scrolled = pane_->verticalScrollBar()->value();
    QTest::qWait(150);
    QCOMPARE(pane_->verticalScrollBar()->value(), scrolled);
    QCOMPARE(pane_->anchorPosition(), 2);
    const qsizetype caretLine = pane_->buffer().lineOf(pane_->cursorPosition());
    QVERIFY(caretLine > pane_->verticalScrollBar()->pageStep());
  }

  // Dragged past the pane's right or bottom edge, the view scrolls on its own and the selection's
  // end stays under the mouse, not at the edge it passed.
  void dragSelectionEndStaysUnderTheMouse() {
    QStringList lines;
    // Each line is repeated 30 times to be far wider than the pane, and there are more lines than
    // fit, so the view can scroll both ways.
    for (int i = 0; i < 80; ++i) lines << u"line %1 of words "_qs.arg(i).repeated(30);
    pane_->setText(lines.join(u'\n'));
    // The caret stands on character boundaries and the mouse anywhere between them, so the two may
    // differ by up to about one character.
    const int charWidth = QFontMetrics(pane_->font()).averageCharWidth();
    const QRect a = pane_->cursorRect(2);
    QWidget* view = pane_->viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(a.x() + 1, a.center().y()));
    const QPoint right(view->width() + 100, a.center().y());
    QTest::mouseMove(view, right);
    QTRY_VERIFY(pane_->horizontalScrollBar()->value() > 150);
    QVERIFY2(
        std::abs(pane_->cursorRect().x() - right.x()) <= charWidth,
        qPrintable(u"caret at x %1, mouse at %2"_qs.arg(pane_->cursorRect().x()).arg(right.x())));
    // The mouse left by the right edge at the height of the first line, so only the sideways
    // scrolling may have run.
    QCOMPARE(pane_->verticalScrollBar()->value(), 0);
    // One and a half line heights below the viewport and halfway across it: now only the vertical
    // direction is past an edge, and the caret has to come back from the right to the middle.
    const QPoint below(view->width() / 2, view->height() + 3 * pane_->cursorRect().height() / 2);
    QTest::mouseMove(view, below);
    QTRY_VERIFY(pane_->verticalScrollBar()->value() > 3);
    const QRect caret = pane_->cursorRect();
    // QRect::bottom() is the last pixel inside, top + height - 1, so adding one gives the end of
    // the line's range.
    QVERIFY2(caret.top() <= below.y() && below.y() < caret.bottom() + 1,
             qPrintable(u"caret line from y %1 to %2, mouse at y %3"_qs.arg(caret.top())
                            .arg(caret.bottom())
                            .arg(below.y())));
    QVERIFY(std::abs(caret.x() - below.x()) <= charWidth);
    QTest::mouseRelease(view, Qt::LeftButton, {}, below);
    QCOMPARE(pane_->anchorPosition(), 2);
  }

  // Text dropped on the pane goes in at the drop point as a paste would (line breaks made one,
  // one undo step); while it is dragged over the pane a caret marks where it would go.
  void droppedTextGoesInAtTheDropPoint() {
    pane_->setText(u"first line\nsecond"_qs);
    const qsizetype at = pane_->text().indexOf(u"line"_qs);
    const QRect r = pane_->cursorRect(at);
    const QPoint point(r.x() + 1, r.center().y());
    QMimeData data;
    data.setText(u"DROP\r\nPED"_qs);
    QWidget* view = pane_->viewport();
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view, &move);
    QCOMPARE(pane_->dropPosition(), at);
    const QImage shown = view->grab().toImage();
    QCOMPARE(shown.pixelColor(r.x(), r.center().y()), pane_->palette().color(QPalette::Text));
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(pane_->text(), u"first DROP\nPEDline\nsecond"_qs);
    QCOMPARE(pane_->characterOffset(pane_->cursorPosition()), at + 8);
    QCOMPARE(pane_->dropPosition(), -1);
    QTest::keyClick(pane_, Qt::Key_Z, kCtrl);
    QCOMPARE(pane_->text(), u"first line\nsecond"_qs);
    // A drag that leaves takes its caret along.
    QApplication::sendEvent(view, &enter);
    QCOMPARE(pane_->dropPosition(), at);
    QDragLeaveEvent leave;
    QApplication::sendEvent(view, &leave);
    QCOMPARE(pane_->dropPosition(), -1);
  }

  // Whatever a drag from outside the panes proposes, the pane takes text and files as a copy, so
  // that a source that honours a move (a file manager, another program) keeps its own; a drag
  // that offers only a move is refused, and nothing goes in. (Moves between the panes are in
  // draggingTheSelection, which needs a real drag.)
  void dropsFromOutsideAreCopies() {
    const struct {
      const char* name;
      bool file;
      Qt::DropActions offered;
      Qt::KeyboardModifiers held;  // Shift proposes a move, as a file manager's default may
      bool accepted;
    } cases[] = {
        {"text, copy or move", false, Qt::CopyAction | Qt::MoveAction, {}, true},
        {"text, a move proposed", false, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true},
        {"a file, a move proposed", true, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true},
        {"text, copy, move or link", false, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
         Qt::ShiftModifier, true},
        {"text, copy only", false, Qt::CopyAction, {}, true},
        {"text, move only", false, Qt::MoveAction, {}, false},
        {"a file, move only", true, Qt::MoveAction, Qt::ShiftModifier, false},
    };
    for (const auto& c : cases) {
      pane_->setText(u"abc"_qs);
      // A new spy for each row, so that the count covers this drop alone.
      QSignalSpy dropped(pane_, &TextPane::filesDropped);
      QMimeData data;
      if (c.file)
        data.setUrls({QUrl::fromLocalFile(u"/tmp/a.txt"_qs)});
      else
        data.setText(u"X"_qs);
      const QPoint point(pane_->cursorRect(0).x(), pane_->cursorRect(0).center().y());
      QWidget* view = pane_->viewport();
      QDragEnterEvent enter(point, c.offered, &data, Qt::LeftButton, c.held);
      QApplication::sendEvent(view, &enter);
      // The three events are checked one by one because a source may act on the answer to any of
      // them. A refusal at the drop alone would have shown the user a drag that looked welcome.
      COMPARE_IN(enter.isAccepted(), c.accepted, c.name);
      QDragMoveEvent move(point, c.offered, &data, Qt::LeftButton, c.held);
      QApplication::sendEvent(view, &move);
      COMPARE_IN(move.isAccepted(), c.accepted, c.name);
      QDropEvent drop(point, c.offered, &data, Qt::LeftButton, c.held);
      QApplication::sendEvent(view, &drop);
      COMPARE_IN(drop.isAccepted(), c.accepted, c.name);
      if (c.accepted) {
        // With Shift held the event proposes a move, so the pane has to set the copy itself;
        // merely accepting the proposal would let the source delete its original. The action means
        // something only for an accepted event.
        COMPARE_IN(move.dropAction(), Qt::CopyAction, c.name);
        COMPARE_IN(drop.dropAction(), Qt::CopyAction, c.name);
      }
      COMPARE_IN(pane_->text(), c.accepted && !c.file ? u"Xabc"_qs : u"abc"_qs, c.name);
      // The casts give both sides the same type, which the comparison template needs whatever
      // integer type count() returns.
      COMPARE_IN(qsizetype(dropped.count()), qsizetype(c.accepted && c.file ? 1 : 0), c.name);
    }
  }

  // A drop that carries local files hands them to the window and inserts nothing; addresses that
  // are no local files count as text.
  void droppedFilesGoToTheWindow() {
    const struct {
      const char* name;
      QList<QUrl> urls;
      QString text;
      // Only the local files, in their original order: of a file, a web address and another file,
      // the two files are handed on.
      QList<QUrl> handed;  // what filesDropped carries; empty when it is not emitted
      QString after;
    } cases[] = {
        {"a file",
         {QUrl::fromLocalFile(u"/tmp/a.txt"_qs)},
         QString(),
         {QUrl::fromLocalFile(u"/tmp/a.txt"_qs)},
         u"abc"_qs},
        {"a file with its path as text",
         {QUrl::fromLocalFile(u"/tmp/a.txt"_qs)},
         u"/tmp/a.txt"_qs,
         {QUrl::fromLocalFile(u"/tmp/a.txt"_qs)},
         u"abc"_qs},
        {"files and a web address",
         {QUrl::fromLocalFile(u"/tmp/a"_qs), QUrl(u"https://example.org/"_qs),
          QUrl::fromLocalFile(u"/tmp/b"_qs)},
         QString(),
         {QUrl::fromLocalFile(u"/tmp/a"_qs), QUrl::fromLocalFile(u"/tmp/b"_qs)},
         u"abc"_qs},
        {"a web address is text",
         {QUrl(u"https://example.org/"_qs)},
         u"https://example.org/"_qs,
         {},
         u"https://example.org/abc"_qs},
    };
    for (const auto& c : cases) {
      pane_->setText(u"abc"_qs);
      QSignalSpy dropped(pane_, &TextPane::filesDropped);
      QMimeData data;
      data.setUrls(c.urls);
      // Rows without text offer the addresses alone, so files must be recognised by their URLs and
      // not by a path in the text.
      if (!c.text.isEmpty()) data.setText(c.text);
      const QPoint point(pane_->cursorRect(0).x(), pane_->cursorRect(0).center().y());
      // No move event is sent in between, so the drop has to find its own position.
      QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(pane_->viewport(), &enter);
      COMPARE_IN(enter.isAccepted(), true, c.name);
      QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(pane_->viewport(), &drop);
      COMPARE_IN(pane_->text(), c.after, c.name);
      COMPARE_IN(qsizetype(dropped.count()), qsizetype(c.handed.isEmpty() ? 0 : 1), c.name);
      // Without an emission the spy is empty and first() would have nothing to return, so the
      // argument is read only when files were expected. The first emission's first argument is the
      // list.
      if (!c.handed.isEmpty())
        COMPARE_IN(dropped.first().first().value<QList<QUrl>>(), c.handed, c.name);
    }
  }

  // Text enters in the pane code page whichever way it comes: a character the code page lacks
  // becomes "?", and the text reads back in its characters.
  void textEntersInTheCodePage() {
    const QString typed = u"한\U0001F600\u00e9가"_qs;
    const struct {
      const char* name;
      std::function<void()> enter;
    } ways[] = {
        {"a key's text",
         [&] {
           QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
           QApplication::sendEvent(pane_, &press);
         }},
        {"Ctrl+V",
         [&] {
           QGuiApplication::clipboard()->setText(typed);
           QTest::keyClick(pane_, Qt::Key_V, kCtrl);
         }},
        {"input method commit",
         [&] {
           QInputMethodEvent commit;
           commit.setCommitString(typed);
           QApplication::sendEvent(pane_, &commit);
         }},
    };
    for (const auto& way : ways) {
      setState(*pane_, u"a|b"_qs);
      way.enter();
      COMPARE_IN(show(*pane_), u"a한??가|b"_qs, way.name);
      COMPARE_IN(std::string(pane_->bytes()),
                 std::string("a\xC7\xD1??\xB0\xA1"
                             "b"),
                 way.name);
    }
  }

  // Every way text enters the pane passes through its input filter: here one that makes 'a'
  // upper case and doubles 'x'.
  void inputFilterSeesEveryWayIn() {
    // The filter works character by character, so it gives "Axx" for "ax" whether the two arrive
    // as separate keys or as one string. The result is longer than the input, which would expose
    // an insertion that counted the unfiltered length.
    pane_->setInputFilter([](const QString& text) {
      QString out;
      for (QChar c : text) out += c == u'a' ? u"A"_qs : c == u'x' ? u"xx"_qs : QString(c);
      return out;
    });
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Worked out anew at each call, since the end of the text depends on what the pane holds at
    // that moment. The drop and the middle click insert at the mouse and need this point.
    const auto endPoint = [this] {
      const QRect r = pane_->cursorRect(pane_->length());
      return QPoint(r.x() + 1, r.center().y());
    };
    const struct {
      const char* name;
      std::function<void()> enter;
      bool needsPrimarySelection = false;
    } ways[] = {
        {"typing", [&] { QTest::keyClicks(pane_, u"ax"_qs); }},
        {"Ctrl+V",
         [&] {
           clipboard->setText(u"ax"_qs);
           QTest::keyClick(pane_, Qt::Key_V, kCtrl);
         }},
        {"drop",
         [&] {
           QMimeData data;
           data.setText(u"ax"_qs);
           QDragEnterEvent enter(endPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
           QApplication::sendEvent(pane_->viewport(), &enter);
           QDropEvent drop(endPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
           QApplication::sendEvent(pane_->viewport(), &drop);
         }},
        {"input method commit",
         [&] {
           QInputMethodEvent commit;
           commit.setCommitString(u"ax"_qs);
           QApplication::sendEvent(pane_, &commit);
         }},
        {"middle click",
         [&] {
           other_->setText(u"ax"_qs);
           // Selecting all in the other pane is what offers its text as the primary selection;
           // nothing is copied to the ordinary clipboard.
           other_->selectAll();
           QTest::mouseClick(pane_->viewport(), Qt::MiddleButton, {}, endPoint());
         },
         true},
    };
    for (const auto& way : ways) {
      if (way.needsPrimarySelection && !clipboard->supportsSelection()) {
        // Only this row is passed over. Skipping the whole test would lose the ways in that work
        // on every platform.
        qInfo("%s: no primary selection on this platform; the run under Xvfb covers it", way.name);
        continue;
      }
      pane_->setText(u"-"_qs);
      pane_->setFocus();
      // The ways that use no mouse insert at the caret, so it is put at the end, where the mouse
      // ways insert too. One expected text then serves all rows.
      pane_->setCursorPosition(1);
      way.enter();
      COMPARE_IN(pane_->text(), u"-Axx"_qs, way.name);
    }
    // init() does not reset the filter, so without this line later tests would find their input
    // changed.
    pane_->setInputFilter(nullptr);
  }

  // A selection made with the mouse, the keys or select-all is offered as the primary selection,
  // and keeps its text when the pane changes afterwards; a middle click puts the primary
  // selection in at the mouse. Only where the system has a primary selection: the run of this
  // test under Xvfb.
  void primarySelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
      QSKIP("no primary selection on this platform; the run under Xvfb tests it");
    pane_->setText(u"alpha beta gamma"_qs);
    QWidget* view = pane_->viewport();
    const QRect a = pane_->cursorRect(6), b = pane_->cursorRect(10);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(a.x() + 1, a.center().y()));
    QTest::mouseMove(view, QPoint(b.x() + 1, b.center().y()));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(b.x() + 1, b.center().y()));
    QCOMPARE(pane_->selectedText(), u"beta"_qs);
    QCOMPARE(clipboard->text(QClipboard::Selection), u"beta"_qs);
    // The anchor stays at 6 and the caret goes from 10 to 16, so the offer must grow from "beta"
    // to "beta gamma". A changed selection is offered again each time.
    QTest::keyClick(pane_, Qt::Key_End, kShift);
    QCOMPARE(clipboard->text(QClipboard::Selection), u"beta gamma"_qs);
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(pane_->cursorRect(1).x(), a.center().y()));
    QCOMPARE(clipboard->text(QClipboard::Selection), u"alpha"_qs);
    pane_->selectAll();
    QCOMPARE(clipboard->text(QClipboard::Selection), u"alpha beta gamma"_qs);
    // The pane changes; what was offered stays.
    QTest::keyClicks(pane_, u"X"_qs);
    QCOMPARE(pane_->text(), u"X"_qs);
    QCOMPARE(clipboard->text(QClipboard::Selection), u"alpha beta gamma"_qs);

    other_->setText(u"12345"_qs);
    const QRect at = other_->cursorRect(2);
    QTest::mouseClick(other_->viewport(), Qt::MiddleButton, {},
                      QPoint(at.x() + 1, at.center().y()));
    // The caret of other_ was still at 0, so the text going in after "12" shows that the mouse
    // decides the place. 2 plus the 16 characters put in gives the caret position 18.
    QCOMPARE(other_->text(), u"12alpha beta gamma345"_qs);
    QCOMPARE(other_->cursorPosition(), 18);
    QTest::keyClick(other_, Qt::Key_Z, kCtrl);
    QCOMPARE(other_->text(), u"12345"_qs);
    other_->setText(QString());
    pane_->setFocus();
  }

  // The pane's own selection dragged with the mouse: dropped further on in the pane it moves
  // there (one undo step), with Ctrl held it is copied, and dropped on the other pane it moves
  // there. A real drag needs a window system that runs one: the run under Xvfb.
  void draggingTheSelection() {
    if (QGuiApplication::platformName() != u"xcb")
      QSKIP("this platform runs no drag and drop; the run under Xvfb tests it");
    QWidget* view = pane_->viewport();
    const auto pointAt = [](TextPane* pane, qsizetype position) {
      const QRect r = pane->cursorRect(position);
      return QPoint(r.x() + 1, r.center().y());
    };
    // Presses on the selection, moves past the drag distance, then (from inside the drag's own
    // event loop) moves to `to` and releases there with `modifiers`.
    const auto drag = [&](QWidget* target, QPoint to, Qt::KeyboardModifiers modifiers) {
      const QPoint from = pointAt(pane_, pane_->selectionStart() + 1);
      // The timers have to be started before the mouse moves: the drag runs an event loop of its
      // own inside that move, and nothing after it runs until the drag is over. They copy what
      // they need, so they depend on no local variable.
      QTimer::singleShot(100, [=] { QTest::mouseMove(target, to); });
      QTimer::singleShot(250, [=] { QTest::mouseMove(target, to + QPoint(1, 0)); });
      QTimer::singleShot(
          400, [=] { QTest::mouseRelease(target, Qt::LeftButton, modifiers, to + QPoint(1, 0)); });
      QTest::mousePress(view, Qt::LeftButton, {}, from);
      // Just beyond the distance at which Qt takes a press for a drag. A shorter move would leave
      // it an ordinary click on the selection.
      QTest::mouseMove(view, from + QPoint(QApplication::startDragDistance() + 4, 0));
      QTest::qWait(100);
    };
    const struct {
      const char* name;
      bool toOther;
      Qt::KeyboardModifiers modifiers;
      const char16_t* pane;
      const char16_t* other;
    } cases[] = {
        {"a move to the end", false, {}, u"one  three^two|", u"|left"},
        {"a copy with Ctrl", false, Qt::ControlModifier, u"one two three^two|", u"|left"},
        {"a move to the other pane", true, {}, u"one | three", u"lefttwo|"},
    };
    for (const auto& c : cases) {
      pane_->setText(u"one two three"_qs);
      other_->setText(u"left"_qs);
      // Selects "two". Moved away, it leaves the spaces on both its sides behind, hence the double
      // space in "one  three"; copied with Ctrl, the original stays.
      pane_->setSelection(4, 7);
      TextPane* target = c.toOther ? other_ : pane_;
      // The target's length is read after both texts are set, so the drop point is the end of that
      // pane's text. In the pane itself this lies behind the selection, so taking "two" out must
      // also shift the place it goes to.
      drag(target->viewport(), pointAt(target, target->length()), c.modifiers);
      COMPARE_IN(show(*pane_), QString::fromUtf16(c.pane), c.name);
      COMPARE_IN(show(*other_), QString::fromUtf16(c.other), c.name);
    }
    pane_->setText(u"one two three"_qs);
    pane_->setSelection(4, 7);
    drag(view, pointAt(pane_, 1), {});
    QCOMPARE(show(*pane_), u"o^two|ne  three"_qs);
    // A move takes text out in one place and puts it in at another. One undo must restore both,
    // and the selection as well.
    QTest::keyClick(pane_, Qt::Key_Z, kCtrl);
    QCOMPARE(show(*pane_), u"one ^two| three"_qs);
    // Dropped onto itself, nothing moves.
    drag(view, pointAt(pane_, 5), {});
    QCOMPARE(show(*pane_), u"one ^two| three"_qs);
    other_->setText(QString());
  }

  // Korean composition: the preedit shows at the caret without entering the text, the commit
  // enters it and replaces the selection.
  void inputMethodComposition() {
    setState(*pane_, u"a^b|c"_qs);
    for (const QString& pre : {u"ㅎ"_qs, u"하"_qs, u"한"_qs}) {
      // The cursor attribute puts the input method's cursor at the end of the preedit; its length
      // of 1 makes it visible. Each event carries the whole composition so far and replaces the
      // previous preedit.
      QInputMethodEvent e(pre, {{QInputMethodEvent::Cursor, int(pre.size()), 1, QVariant()}});
      QApplication::sendEvent(pane_, &e);
      QCOMPARE(pane_->preeditText(), pre);
      QCOMPARE(pane_->text(), u"abc"_qs);
    }
    // The commit carries no preedit, which also ends the composition, so preeditText() has to be
    // empty afterwards.
    QInputMethodEvent commit;
    commit.setCommitString(u"한"_qs);
    QApplication::sendEvent(pane_, &commit);
    QCOMPARE(show(*pane_), u"a한|c"_qs);
    QCOMPARE(pane_->preeditText(), QString());
    QCOMPARE(pane_->inputMethodQuery(Qt::ImSurroundingText).toString(), u"a한c"_qs);
    // The committed syllable is a single UTF-16 unit, so the position after "a" and the syllable
    // is 2. Input methods use this together with the surrounding text.
    QCOMPARE(pane_->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    QVERIFY(pane_->inputMethodQuery(Qt::ImEnabled).toBool());
    QVERIFY(pane_->testAttribute(Qt::WA_InputMethodEnabled));
    QTest::keyClick(pane_, Qt::Key_Z, kCtrl);
    QCOMPARE(show(*pane_), u"a^b|c"_qs);
  }

  // A write prepared on another thread, measured with the pane's measurer there, lays out as the
  // pane lays out the same text it measures itself; after a change of font the pane measures it
  // again.
  void textMeasuredAsideLaysOutTheSame() {
    QString longLine;
    for (int i = 0; i < 200; ++i) longLine += u"한글 word\t%1 "_qs.arg(i);
    const QString texts[] = {u"short\nlines\n"_qs, longLine, u"a\n"_qs + longLine + u"\nb"_qs};
    // The scroll range and where the caret stands at a few positions.
    const auto geometry = [this](const QString& text) {
      QList<int> measures{other_->horizontalScrollBar()->maximum()};
      for (const qsizetype at : {qsizetype(0), qsizetype(3), text.size() / 2, text.size()}) {
        other_->setCursorPosition(other_->positionOfCharacter(at));
        measures << other_->cursorRect().x() + other_->horizontalScrollBar()->value();
      }
      return measures;
    };
    const QFont before = other_->font();
    for (const bool fontChanges : {false, true}) {
      for (const QString& text : texts) {
        TextPane::Write write = other_->startWrite();
        std::thread([&] { write.prepare(zelvora::ContentFromUtf16(text), true); }).join();
        if (fontChanges) {
          QFont larger = before;
          larger.setPixelSize(before.pixelSize() + 7);
          other_->setFont(larger);
        }
        other_->finishWrite(std::move(write));
        QCOMPARE(other_->text(), text);
        const QList<int> aside = geometry(text);
        other_->resetText(text);
        QCOMPARE(aside, geometry(text));
        other_->setFont(before);
      }
    }
    other_->setText(QString());
  }

  void unchangedWriteKeepsEverything() {
    QStringList lines;
    for (int i = 0; i < 300; ++i) lines << u"row %1 "_qs.arg(i).repeated(20);
    const QString text = lines.join(u'\n');
    pane_->setText(text);
    pane_->setSelection(pane_->positionOfCharacter(1000), pane_->positionOfCharacter(2500));
    const qsizetype anchor = pane_->anchorPosition(), caret = pane_->cursorPosition();
    pane_->verticalScrollBar()->setValue(40);
    pane_->horizontalScrollBar()->setValue(50);
    QSignalSpy changed(pane_, &TextPane::textChanged);
    pane_->setText(text);
    QString withCrLf = text;
    withCrLf.replace(u"\n"_qs, u"\r\n"_qs);
    pane_->setText(withCrLf);  // the same text once line breaks are read
    QCOMPARE(changed.count(), 0);
    QCOMPARE(pane_->anchorPosition(), anchor);
    QCOMPARE(pane_->cursorPosition(), caret);
    QCOMPARE(pane_->verticalScrollBar()->value(), 40);
    QCOMPARE(pane_->horizontalScrollBar()->value(), 50);
    QVERIFY(pane_->isUndoAvailable() == false);
    pane_->setText(text + u"!"_qs);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(pane_->cursorPosition(), 0);
    QVERIFY(!pane_->hasSelection());
    QCOMPARE(pane_->verticalScrollBar()->value(), 0);
    QCOMPARE(pane_->horizontalScrollBar()->value(), 0);
  }

  // Every form of line break a written text may hold becomes one break of the pane.
  void writtenLineBreaksBecomeOneEach() {
    // CR LF is one break, and a CR or LF on its own is one as well. "\r\r\n\n" thus reads as CR,
    // CR LF, LF: three breaks. The line count is one more than the breaks, as the part after the
    // last one is a line even when empty.
    const struct {
      QString written, held;
      int lines;
    } cases[] = {
        {u"a\r\nb"_qs, u"a\nb"_qs, 2},     {u"a\rb\nc"_qs, u"a\nb\nc"_qs, 3},
        {u"\r\n\r\n"_qs, u"\n\n"_qs, 3},   {u"a\r"_qs, u"a\n"_qs, 2},
        {u"\r\r\n\n"_qs, u"\n\n\n"_qs, 4}, {u"no break"_qs, u"no break"_qs, 1},
    };
    for (const auto& c : cases) {
      pane_->setText(c.written);
      QCOMPARE(pane_->toPlainText(), c.held);
      QCOMPARE(pane_->blockCount(), c.lines);
    }
  }

  void selectionHiddenWithoutFocus() {
    pane_->setText(u"selected text here"_qs);
    pane_->selectAll();
    const QColor highlight = pane_->palette().color(QPalette::Highlight);
    // Counts the pixels drawn in exactly the highlight colour. Glyphs and their smoothed edges
    // cover part of it, so the focused case asks only for more than 50, while the unfocused one
    // can ask for none.
    const auto highlighted = [&] {
      const QImage img = pane_->viewport()->grab().toImage();
      int n = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == highlight;
      return n;
    };
    QVERIFY(highlighted() > 50);
    other_->setFocus();
    QTRY_VERIFY(!pane_->hasFocus());
    QCOMPARE(highlighted(), 0);
    // Only the drawing depends on the focus; the selection itself is kept and shows again when the
    // focus returns.
    QVERIFY(pane_->hasSelection());
  }

  void accessibleAsEditableText() {
    pane_->setText(u"ab\ncd"_qs);
    pane_->setCursorPosition(5);  // before "d": the line break is two bytes
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(pane_);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::EditableText);
    QCOMPARE(a->text(QAccessible::Value), u"ab\ncd"_qs);
    QVERIFY(a->textInterface());
    QCOMPARE(a->textInterface()->characterCount(), 5);
    QCOMPARE(a->textInterface()->cursorPosition(), 4);
    QCOMPARE(a->textInterface()->text(1, 4), u"b\nc"_qs);
  }

  // Lines of Korean never touch, whatever font the pane has: between the ink of one line and the
  // ink of the next stays at least one blank row of pixels. Each line is drawn alone (the others
  // empty) to tell whose ink a row holds. The window's panes have Tahoma 8 pt (the file Wine
  // brings, where it is installed), whose rows are shorter than the Hangul drawn from a fallback.
  void koreanLinesNeverTouch() {
    const QString wine = u"/usr/share/wine/fonts/tahoma.ttf"_qs;
    if (QFile::exists(wine) && !QFontDatabase::families().contains(u"Tahoma"_qs))
      QFontDatabase::addApplicationFont(wine);
    const QString line = u"줄뚫쏟맑빛 gjpqy|"_qs;
    const int lines = 4;
    const QFont before = pane_->font();
    const struct {
      const char* name;
      QFont font;
    } fonts[] = {
        {"Tahoma 8 pt", QFont(u"Tahoma"_qs, 8)},
        {"DejaVu Sans 8 pt", QFont(u"DejaVu Sans"_qs, 8)},
        {"DejaVu Sans 13 px", before},
    };
    for (const auto& f : fonts) {
      pane_->setFont(f.font);
      std::vector<std::pair<int, int>> ink;  // each line's first and last row of ink
      for (int only = 0; only < lines; ++only) {
        QStringList text;
        for (int l = 0; l < lines; ++l) text << (l == only ? line : QString());
        pane_->setText(text.join(u'\n'));
        pane_->setCursorPosition(0);
        other_->setFocus();  // no caret
        QTRY_VERIFY(!pane_->hasFocus());
        const QImage shown = pane_->viewport()->grab().toImage();
        const QColor background = pane_->palette().color(QPalette::Base);
        int top = -1, bottom = -1;
        for (int y = 0; y < shown.height(); ++y) {
          for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixelColor(x, y) == background) continue;
            if (top < 0) top = y;
            bottom = y;
            break;
          }
        }
        COMPARE_IN(top >= 0, true, f.name);
        ink.emplace_back(top, bottom);
      }
      for (int l = 0; l + 1 < lines; ++l) {
        QVERIFY2(ink[size_t(l)].second + 1 < ink[size_t(l) + 1].first,
                 qPrintable(u"%1: line %2 inks rows %3 to %4, line %5 from %6"_qs.arg(f.name)
                                .arg(l)
                                .arg(ink[size_t(l)].first)
                                .arg(ink[size_t(l)].second)
                                .arg(l + 1)
                                .arg(ink[size_t(l) + 1].first)));
      }
    }
    pane_->setFont(before);
    pane_->setFocus();
  }

  // A byte that is no character of the code page shows as a box around its value in two
  // hexadecimal digits, as wide as the layout leaves for it; its bytes stay as they were. Two
  // different bytes show differently.
  void bytesOfNoCharacterShowTheirValue() {
    pane_->setText(u"A\uF780B\uF7FFC"_qs);  // the units that stand for the bytes 80 and FF
    QCOMPARE(std::string(pane_->bytes()), std::string("A\x80"
                                                      "B\xFF"
                                                      "C"));
    QCOMPARE(pane_->text(), u"A\uF780B\uF7FFC"_qs);
    other_->setFocus();
    QTRY_VERIFY(!pane_->hasFocus());
    const QImage shown = pane_->viewport()->grab().toImage();
    const QColor background = pane_->palette().color(QPalette::Base);
    const auto box = [&](qsizetype position) {
      const QRect from = pane_->cursorRect(position), to = pane_->cursorRect(position + 1);
      return QRect(from.x(), from.y(), to.x() - from.x(), from.height());
    };
    QList<QImage> marks;
    for (const qsizetype position : {qsizetype(1), qsizetype(3)}) {
      const QRect r = box(position);
      QVERIFY2(r.width() >= 10, qPrintable(u"a mark %1 wide"_qs.arg(r.width())));
      // Its sides: a column of ink near each edge over most of the line.
      for (const int x : {r.left() + 1, r.right() - 1}) {
        int inked = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) inked += shown.pixelColor(x, y) != background;
        QVERIFY2(inked * 2 > r.height(),
                 qPrintable(u"column %1: %2 rows of ink"_qs.arg(x).arg(inked)));
      }
      marks << shown.copy(r);
    }
    QVERIFY(marks[0] != marks[1]);
    pane_->setFocus();
  }

  void largeSingleLine() {
    // More than ten million characters without a break, and twice as many bytes, since QString
    // stores two for each. Work that goes over the whole line for every key or paint would show
    // here.
    const QString big(10 * 1024 * 1024, u'Q');
    pane_->setText(big);
    QCOMPARE(pane_->length(), big.size());
    // Forces a paint while the start of the line is in view.
    pane_->viewport()->grab();
    QTest::keyClick(pane_, Qt::Key_End, kCtrl);
    QCOMPARE(pane_->cursorPosition(), big.size());
    QVERIFY(pane_->viewport()->rect().contains(pane_->cursorRect().topLeft()));
    // With the caret at the very end, the view must be scrolled to within one viewport width of
    // its maximum.
    QVERIFY(pane_->horizontalScrollBar()->value() >
            pane_->horizontalScrollBar()->maximum() - pane_->viewport()->width());
    // Typing at the far end widens the line, so the scroll range has to grow before the caret can
    // be kept in view.
    QTest::keyClicks(pane_, u"z"_qs);
    QCOMPARE(pane_->length(), big.size() + 1);
    QCOMPARE(pane_->text().back(), u'z');
    QVERIFY(pane_->viewport()->rect().contains(pane_->cursorRect().topLeft()));
    QTest::keyClick(pane_, Qt::Key_Home);
    QCOMPARE(pane_->horizontalScrollBar()->value(), 0);
  }

  void busyCursorNestsAndPauses() {
    // overrideCursor() returns null when no override is set. The test must start from that, or the
    // nesting below could not be told from a leftover.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    {
      zelvora::BusyCursor busy;
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
      {
        zelvora::BusyCursor inner;
        zelvora::BusyCursor::Pause pause;
        // Two busy cursors are active at this point, and the pause must lift both, not just the
        // inner one.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
      }
      // Objects go in reverse order: the pause ends first, then the inner busy cursor, and the
      // outer one is still in force.
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
      try {
        zelvora::BusyCursor failing;
        // Leaving by an exception runs the destructor of `failing`, so its cursor must be taken
        // back just as on a normal exit, without touching the outer one.
        throw 1;
      } catch (int) {
      }
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }
};

}  // namespace

// Supplies main() with a QApplication, which the widgets need. The test class is declared in this
// source file, so its generated moc code has to be included below it.
QTEST_MAIN(TextPaneTest)
#include "TextPane_test.moc"
