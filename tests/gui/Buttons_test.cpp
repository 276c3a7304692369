// The command buttons of the real main window, offscreen: a real click on each row's button for
// every case of the shared table of command cases, with the panes filled and read through the
// window's own pane layer and the key typed into the key field; then the XOR buttons under keys
// typed in two notations, and an RC4 round trip through both panes.

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "app/Main.h"
#include "app/RefusedCharacter.h"
#include "app/textview/TextPane.h"
#include "commands/CommandTable.h"
#include "tests/gui/DialogWatcher.h"
#include "tests/support/CommandCases.h"
#include "tests/support/QtText.h"

using namespace zelvora;
using namespace std::string_literals;

class ButtonsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form_;

  template <typename T>
  T* control(const QString& name) {
    T* widget = form_->findChild<T*>(name);
    if (widget == nullptr) qFatal("no control %s", qPrintable(name));
    return widget;
  }
  QString lastJob() { return control<QLabel>("lblLastJob")->text(); }
  std::vector<SeenDialog> click(const QString& button) {
    return AcceptDialogs([&] { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); },
                         [this] { return lastJob(); });
  }
  // The start of what the window says of a result cut at its zero byte at `zero`.
  static QString cutNotice(const Command& row, std::size_t zero, std::size_t size) {
    return QString("The result of %1 holds a zero byte at byte %2 of its %3 bytes")
        .arg(FromUtf8(row.caption))
        .arg(zero + 1)
        .arg(size);
  }
  void typeKey(const QString& text) {
    QLineEdit* key = control<QLineEdit>("edtXORKey");
    key->clear();
    QTest::keyClicks(key, text);
  }

 private Q_SLOTS:
  void init() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }
  void cleanup() { form_.reset(); }

  void everyCaseThroughItsButton_data() {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < std::size(kCommandCases); ++i) {
      const CommandCase& c = kCommandCases[i];
      const std::string name = std::string(c.command) + ": " + std::string(c.name);
      QTest::newRow(name.c_str()) << int(i);
    }
  }
  void everyCaseThroughItsButton() {
    QFETCH(int, index);
    const CommandCase& c = kCommandCases[index];
    const Command& row = RowOf(c.command);
    if (c.expect == Expect::shellAction) QSKIP("the window's own buttons have tests of their own");
    if (!c.rc4Key.empty() && HexToBytes(c.rc4Key) != DefaultRc4Key()) {
      QSKIP("a window runs under the build's RC4 key alone");
    }
    if (c.keyField != kDefaultKeyField) typeKey(FromUtf8(c.keyField));
    form_->writePane(Pane::encode, "upper before");
    form_->writePane(Pane::decode, "lower before");
    if (row.source != Pane::none) form_->writePane(row.source, SourceOf(c));
    const std::string upper = form_->readPane(Pane::encode), lower = form_->readPane(Pane::decode);

    const auto seen = click(FromUtf8(row.button));

    const bool failed = !seen.empty() && seen[0].icon == QMessageBox::Critical;
    const bool written =
        (c.expect == Expect::writes || c.expect == Expect::adapterAddress) && !failed;
    if (row.source != Pane::none) QCOMPARE(form_->readPane(row.source), SourceOf(c));
    if (written) {
      const Pane other = row.target == Pane::encode ? Pane::decode : Pane::encode;
      QCOMPARE(form_->readPane(other), other == Pane::encode ? upper : lower);
    } else {
      QCOMPARE(form_->readPane(Pane::encode), upper);
      QCOMPARE(form_->readPane(Pane::decode), lower);
    }
    const QString lastJobBefore = FromUtf8(kLastJobAtStart);
    const bool done = OutcomeOf(c) == Outcome::done && !failed;
    QCOMPARE(lastJob(), done && !row.lastJob.empty() ? FromUtf8(row.lastJob) : lastJobBefore);

    if (const std::optional<std::string_view> message = MessageOf(c)) {
      QCOMPARE(seen.size(), 1u);
      QCOMPARE(seen[0].text, FromUtf8(*message));
      QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
      QCOMPARE(seen[0].lastJobWhileShown, lastJobBefore);  // the message comes first
      return;
    }
    switch (c.expect) {
      case Expect::writes: {
        // A pane ends at the first zero byte of what is written, and the window says so.
        const std::size_t zero = c.result.find('\0');
        const std::string_view shown = c.result.substr(0, zero);
        QCOMPARE(form_->readPane(row.target), std::string(shown));
        if (zero == std::string_view::npos) {
          QCOMPARE(seen.size(), 0u);
        } else {
          QCOMPARE(seen.size(), 1u);
          QVERIFY2(seen[0].text.startsWith(cutNotice(row, zero, c.result.size())),
                   qPrintable(seen[0].text));
          QCOMPARE(seen[0].lastJobWhileShown, FromUtf8(row.lastJob));  // once the command is done
        }
        break;
      }
      case Expect::fails:
        QCOMPARE(seen.size(), 1u);
        QCOMPARE(seen[0].text, FromCodePage(c.result));
        QCOMPARE(seen[0].icon, QMessageBox::Critical);
        break;
      case Expect::adapterAddress:
        if (failed) {
          QCOMPARE(seen.size(), 1u);
          QCOMPARE(seen[0].text, FromCodePage(NoAdapterErrorText()));
        } else {
          QCOMPARE(seen.size(), 0u);
          QVERIFY2(IsAdapterAddress(form_->readPane(row.target)),
                   form_->readPane(row.target).c_str());
        }
        break;
      default:
        QFAIL("a case of a kind the window does not run");
    }
  }

  // The XOR buttons read the key typed into the key field, and refuse a key that is no integer.
  void xorUsesTheTypedKey() {
    const std::string text = "\xC7\xD1 XOR";
    for (const char* encrypt : {"btnEnXORKeyHex", "btnEnXX"}) {
      typeKey("$2A");
      form_->writePane(Pane::encode, text);
      QCOMPARE(click(encrypt).size(), 0u);
      const std::string hexKeyCipher = form_->readPane(Pane::decode);
      typeKey("42");
      QCOMPARE(click(encrypt).size(), 0u);
      QCOMPARE(form_->readPane(Pane::decode), hexKeyCipher);
      form_->writePane(Pane::encode, "");
      QCOMPARE(click(encrypt == std::string("btnEnXX") ? "btnDe" : "btnDeXORKeyHex").size(), 0u);
      QCOMPARE(form_->readPane(Pane::encode), text);
    }
    typeKey("12 ");
    form_->writePane(Pane::decode, "keep");
    const auto seen = click("btnEnXORKeyHex");
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, FromUtf8(kInvalidKeyMessage));
    QCOMPARE(form_->readPane(Pane::decode), "keep"s);
  }

  // A check that refuses the source pane: the pane selects the first character it refused and
  // takes the focus, and the message is the check's own. A refusal that no one character is to
  // blame for selects nothing. (Texts made for each place; the rows' checks from the table.)
  void refusalSelectsTheRefusedCharacter_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("check");     // the row's check that refuses
    QTest::addColumn<int>("selected");  // where the selected character stands, or -1
    QTest::newRow("a line break after the digits") << "btnDeBase64"
                                                   << "QUJD\r\n"
                                                   << 0 << 4;
    QTest::newRow("a line break before a second line") << "btnDeBase64"
                                                       << "QUJD\nQUJD" << 0 << 4;
    QTest::newRow("a digit of no set") << "btnDeBase64"
                                       << "QU!D" << 0 << 2;
    QTest::newRow("Korean after the digits") << "btnDeBase16"
                                             << "EIGJ한글" << 0 << 4;
    QTest::newRow("Korean first") << "btnDeBase16"
                                  << "한EIGJ" << 0 << 0;
    QTest::newRow("a two among binary digits") << "btnDeBinary"
                                               << "1012" << 0 << 3;
    QTest::newRow("a sign before an integer") << "btnEnBinary"
                                              << "-5" << 0 << 0;
    // The length limit refuses the number as a whole.
    QTest::newRow("too long, no one character") << "btnEnBinary" << QString(78915, '9') << 1 << -1;
  }
  void refusalSelectsTheRefusedCharacter() {
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(int, check);
    QFETCH(int, selected);
    const Command& row = *FindCommand(button.toStdString());
    TextPane& source = *control<TextPane>(row.source == Pane::decode ? "mmDecode" : "mmEncode");
    source.setPlainText(text);
    const std::vector<SeenDialog> seen = click(button);
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, FromUtf8(row.checks[std::size_t(check)].message));
    if (selected < 0) {
      QVERIFY(!source.hasSelection());
      return;
    }
    QCOMPARE(source.selectionStart(), qsizetype(selected));
    QCOMPARE(source.selectedText(), text.mid(selected, 1).replace("\r", "\n"));
    // The control that has the focus while the window is active.
    QCOMPARE(form_->focusWidget(), &source);
  }

  // Where a pane holds the character at a byte of its text as the commands read it.
  void panePositionOfByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("position");
    QTest::newRow("the first") << QByteArray("abc") << 0 << 0;
    QTest::newRow("after a CR LF") << QByteArray("ab\r\ncd") << 5 << 4;
    QTest::newRow("the CR of a CR LF") << QByteArray("ab\r\ncd") << 2 << 2;
    QTest::newRow("after a double-byte character") << QByteArray("\xC7\xD1x") << 2 << 1;
    QTest::newRow("after a byte of no character") << QByteArray("\x80x") << 1 << 1;
    QTest::newRow("the end") << QByteArray("\xC7\xD1\r\n") << 4 << 2;
  }
  void panePositionOfByte() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, position);
    QCOMPARE(PanePositionOfByte(bytes.toStdString(), std::size_t(offset)), qsizetype(position));
  }

  // A result cut at a zero byte: the notice offers to save it whole; the file then holds every
  // byte of the result, and a notice closed saves nothing. (The results are base64-decode's.)
  void cutResultSavedWhole_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("save");
    QTest::newRow("zero inside, saved") << "QQBC" << QByteArray("A\0B", 3) << true;
    QTest::newRow("zero first, saved") << "AAECAw==" << QByteArray("\0\1\2\3", 4) << true;
    QTest::newRow("closed") << "QQBC" << QByteArray("A\0B", 3) << false;
  }
  void cutResultSavedWhole() {
    QFETCH(QString, source);
    QFETCH(QByteArray, result);
    QFETCH(bool, save);
    QTemporaryDir folder;
    const QString path = folder.filePath("whole.bin");
    form_->writePane(Pane::decode, source.toStdString());
    QStringList buttons;
    int fileDialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && box->isVisible()) {
        for (QAbstractButton* button : box->buttons()) buttons << button->text();
        box->buttons().at(save ? 0 : 1)->click();
      } else if (auto* dialog = qobject_cast<QFileDialog*>(modal);
                 dialog != nullptr && dialog->isVisible()) {
        ++fileDialogs;
        QCOMPARE(dialog->objectName(), QString("resultFileDialog"));
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog*>(dialog)->accept();
      }
    });
    answer.start(5);
    QTest::mouseClick(control<QPushButton>("btnDeBase64"), Qt::LeftButton);
    answer.stop();
    QCOMPARE(buttons, (QStringList{"&Save the Whole Result...", "&Close"}));
    QCOMPARE(form_->readPane(Pane::encode), result.left(result.indexOf('\0')).toStdString());
    QCOMPARE(fileDialogs, save ? 1 : 0);
    QFile saved(path);
    QCOMPARE(saved.exists(), save);
    if (save) {
      QVERIFY(saved.open(QIODevice::ReadOnly));
      QCOMPARE(saved.readAll(), result);
    }
  }

  // RC4 under the key setting: the lower pane deciphers back to the text; no "=" is written.
  void rc4RoundTrip() {
    const std::string text = "RC4 \xC7\xD1\r\nline two";
    form_->writePane(Pane::encode, text);
    QCOMPARE(click("btnEnRC4").size(), 0u);
    const std::string cipher = form_->readPane(Pane::decode);
    QCOMPARE(cipher.size(), (text.size() * 4 + 2) / 3);
    QVERIFY(cipher.find('=') == std::string::npos);
    form_->writePane(Pane::encode, "");
    QCOMPARE(click("btnDeRC4").size(), 0u);
    QCOMPARE(form_->readPane(Pane::encode), text);
  }
};

QTEST_MAIN(ButtonsTest)
#include "Buttons_test.moc"
