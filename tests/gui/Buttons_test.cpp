// The encoding, cipher, checksum and adapter buttons of the real main window, offscreen: a real
// click on each button, with the panes filled and read through the window's own pane layer.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <string>

#include "app/Main.h"
#include "app/about/About.h"
#include "app/commands/CommandTable.h"
#include "tests/gui/DialogWatcher.h"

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
  // The pane the button's row reads and the one it writes, from the command table.
  static std::pair<Pane, Pane> panesOf(const QString& button) {
    const Command* row = FindCommand(button.toStdString());
    if (row == nullptr) qFatal("no row for %s", qPrintable(button));
    return {row->source, row->target};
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

  // Worked examples of each family, one click each; bytes are the panes' CP949 bytes.
  void clickWritesTheOtherPane_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("lastJob");
    auto row = [](const char* name, const char* button, QByteArray source, QByteArray written,
                  const char* job) {
      QTest::newRow(name) << QString(button) << source << written << QString::fromUtf8(job);
    };
    row("to Base16", "btnEnBase16", "Hi", "EIGJ", "16진수 인코딩");
    row("Base16 to", "btnDeBase16", "EI GJ", "Hi", "16진수 디코딩");
    row("to Base8, Korean", "btnEnBase8", "\xC7\xD1", "GBHFAE==", "8진수 인코딩");
    row("Base8 to", "btnDeBase8", "CCAGEE==", "Hi", "8진수 디코딩");
    row("to Base32", "btnEnBase32", "hello", "NBSWYbDP", "32진수 인코딩");
    row("Base32 to", "btnDeBase32", "MF RG G===", "abc", "32진수 디코딩");
    row("Int to Binary", "btnEnBinary", "256", "00000001 00000000", "10진수를 2진수로 인코딩");
    row("Int to Octal", "btnEnOctal", "1 000", "001 750", "10진수를 8진수로 인코딩");
    row("Int to Hexa", "btnEnHexa", "4294967296", "01 00 00 00 00", "10진수를 16진수로 인코딩");
    row("URL", "btnEnURL", "a b\xB0\xA1", "a+b%B0%A1", "URL 인코딩");
    row("URL to", "btnDeURL", "50% off", "50ff", "URL 디코딩");
    row("UTF8", "btnEnUTF8", "\xB0\xA1", "%EA%B0%80", "UTF8 인코딩");
    row("UTF8 to", "btnDeUTF8", "%EC%95%88%EB%85%95", "\xBE\xC8\xB3\xE7", "UTF8 디코딩");
    row("UTF8 to, malformed", "btnDeUTF8", "%C3%28", "", "UTF8 디코딩");
    row("UUEncode", "btnEnUUEncode", "Cat", "#0V%T", "UU 인코딩");
    row("UUDecode", "btnDeUUDecode", "#0V%T\r\n`\r\nend", "Cat", "UU 디코딩");
    row("NOT(hex)", "btnEnNotHex", "abc", "9E9D9C", "Not 암호화 + 16진수 인코딩");
    row("NOT(hex) to", "btnDeNotHex", "9e9d9c0", "abc", "Not 복호화 + 16진수 디코딩");
    row("CRC32", "btnEnCRC32", "123456789", "CRC32 : 00000000CBF43926", "CRC32 순환중복검사 체크");
    row("MD5", "btnEnMD5", "abc", "900150983cd24fb0d6963f7d28e17f72", "MD5 해쉬 암호화");
  }
  void clickWritesTheOtherPane() {
    QFETCH(QString, button);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, written);
    QFETCH(QString, lastJob);
    const auto [from, to] = panesOf(button);
    form_->writePane(from, source.toStdString());
    form_->writePane(to, "old");
    QCOMPARE(click(button).size(), 0u);
    QCOMPARE(QByteArray::fromStdString(form_->readPane(to)), written);
    QCOMPARE(QByteArray::fromStdString(form_->readPane(from)), source);
    QCOMPARE(this->lastJob(), lastJob);
  }

  // The decimal-direction buttons write the upper pane and leave the last-job line alone.
  void decimalDirectionKeepsTheLastJob() {
    form_->writePane(Pane::encode, "255");
    QCOMPARE(click("btnEnHexa").size(), 0u);
    const QString previous = lastJob();
    for (auto [button, digits] : {std::pair{"btnDeHexa", "FF"}, std::pair{"btnDeOctal", "377"},
                                  std::pair{"btnDeBinary", "11111111"}}) {
      form_->writePane(Pane::decode, digits);
      form_->writePane(Pane::encode, "old");
      QCOMPARE(click(button).size(), 0u);
      QCOMPARE(form_->readPane(Pane::encode), "255"s);
      QCOMPARE(lastJob(), previous);
    }
  }

  // A refused check shows its message (no icon), a routine's error the error box with its full
  // stop; either way neither pane nor the last-job line changes.
  void refusalChangesNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    auto row = [](const char* name, const char* button, QByteArray source, const char* text,
                  QMessageBox::Icon icon) {
      QTest::newRow(name) << QString(button) << source << QString::fromUtf8(text) << int(icon);
    };
    const auto check = QMessageBox::NoIcon;
    const auto error = QMessageBox::Critical;
    row("lower-case Base16", "btnDeBase16", "eigj", "Base16 코드가 아닙니니다.", check);
    row("Base8 digit", "btnDeBase8", "CAC=====1", "Base8 코드가 아닙니니다.", check);
    row("standard Base32 digit", "btnDeBase32", "MFRGG2==", "Base32 코드가 아닙니니다.", check);
    row("signed decimal", "btnEnBinary", "-5", "10진수 코드가 아닙니니다.", check);
    row("decimal with line break", "btnEnOctal", "255\r\n", "10진수 코드가 아닙니니다.", check);
    row("two in binary", "btnDeBinary", "102", "2진수 코드가 아닙니니다.", check);
    row("eight in octal", "btnDeOctal", "8", "8진수 코드가 아닙니니다.", check);
    row("lower-case hexadecimal", "btnDeHexa", "ff", "16진수 코드가 아닙니니다.", check);
    row("bad hex pair", "btnDeNotHex", "9G", "'$9G' is not a valid integer value.", error);
    row("hex with line break", "btnDeXORKeyHex", "9E\r\n", "'$\r\n' is not a valid integer value.",
        error);
    row("UU line too long", "btnEnUUEncode", QByteArray(46, 'x'), "UUEncode: String too long.",
        error);
    row("no UU length character", "btnDeUUDecode", "begin 644",
        "UUDecode: Incorrect string format.", error);
    row("number too long", "btnEnHexa", QByteArray(80000, '9'), "IntToRadix: Number too long.",
        error);
  }
  void refusalChangesNothing() {
    QFETCH(QString, button);
    QFETCH(QByteArray, source);
    QFETCH(QString, text);
    QFETCH(int, icon);
    const auto [from, to] = panesOf(button);
    form_->writePane(from, source.toStdString());
    form_->writePane(to, "keep");
    const auto seen = click(button);
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, text);
    QCOMPARE(int(seen[0].icon), icon);
    QCOMPARE(form_->readPane(to), "keep"s);
    QCOMPARE(lastJob(), QString::fromUtf8("마지막 작업 :"));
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
    QCOMPARE(seen[0].text, QString::fromUtf8("유효한 키값을 입력해주세요"));
    QCOMPARE(form_->readPane(Pane::decode), "keep"s);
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
    QCOMPARE(lastJob(), QString::fromUtf8("RC4 복호화"));
  }

  // The adapter address replaces the upper pane with twelve upper-case digits; a machine with
  // no adapter gets the error box and keeps its pane.
  void macAddressWritesTheUpperPane() {
    form_->writePane(Pane::encode, "old text");
    const auto shown = click("BitBtn18");
    const QString address = QString::fromStdString(form_->readPane(Pane::encode));
    if (shown.empty()) {
      QVERIFY2(QRegularExpression("^[0-9A-F]{12}$").match(address).hasMatch(), qPrintable(address));
    } else {
      QCOMPARE(shown.size(), 1u);
      QCOMPARE(shown[0].text, QString("No network adapter with a hardware address was found."));
      QCOMPARE(address, QString("old text"));
    }
    QCOMPARE(lastJob(), QString::fromUtf8("마지막 작업 :"));
  }
};

QTEST_MAIN(ButtonsTest)
#include "Buttons_test.moc"
