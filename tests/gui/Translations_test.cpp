// The window in Korean, run under a Korean locale (LANG=ko_KR.UTF-8, which the set-up generates
// for the C library): the translation of the program's texts is complete and in step with the
// sources, its placeholders are the sources' own, the language is chosen from the user's
// languages, the window's own additions and the toolkit's dialogs and menu items are Korean, the
// C library's reasons in its messages too, and every caption and message of the layout and the
// commands stays exactly as it is.

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <map>
#include <memory>

#include "app/Application.h"
#include "app/CommandFinder.h"
#include "app/FailureWords.h"
#include "app/Main.h"
#include "app/Translations.h"
#include "app/about/About.h"
#include "app/textview/TextPane.h"
#include "commands/CommandTable.h"
#include "commands/Runner.h"
#include "tests/gui/DialogWatcher.h"
#include "tests/gui/WindowFixture.h"
#include "tests/support/Messages.h"
#include "tests/support/QtText.h"

using namespace zelvora;

namespace {

const QString kQmFolder = QStringLiteral(ZELVORA_QM_DIR);

// One message of a .ts file.
struct Message {
  QString context, source, translation, type;
};

std::vector<Message> readTs(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
  QXmlStreamReader xml(&file);
  std::vector<Message> messages;
  QString context;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"name") {
      context = xml.readElementText();
    } else if (xml.name() == u"message") {
      messages.push_back({context, {}, {}, {}});
    } else if (xml.name() == u"source" && !messages.empty()) {
      messages.back().source = xml.readElementText();
    } else if (xml.name() == u"translation" && !messages.empty()) {
      messages.back().type = xml.attributes().value(QStringLiteral("type")).toString();
      messages.back().translation = xml.readElementText();
    }
  }
  if (xml.hasError()) qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
  return messages;
}

QStringList placeholders(const QString& text) {
  QStringList found;
  static const QRegularExpression marker(QStringLiteral("%[1-9]"));
  for (const auto& match : marker.globalMatch(text)) found << match.captured();
  found.sort();
  return found;
}

// The texts that the layout gives, as the window shows them: captions, titles, labels, fields.
std::map<QString, QString> layoutTexts(QWidget& window) {
  std::map<QString, QString> texts{{window.objectName(), window.windowTitle()}};
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    const QString name = window.objectName() + '.' + widget->objectName();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts[name] = button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) texts[name] = label->text();
    if (auto* frame = qobject_cast<QGroupBox*>(widget)) texts[name] = frame->title();
    if (auto* field = qobject_cast<QLineEdit*>(widget)) texts[name] = field->text();
  }
  return texts;
}

}  // namespace

class TranslationsTest : public QObject, WindowFixture {
  Q_OBJECT

 private:
  std::unique_ptr<Translations> korean_;

  void installKorean() {
    korean_ =
        std::make_unique<Translations>(QLocale::system().uiLanguages(), QStringList{kQmFolder});
  }

  // Files dropped on the upper pane, as the pane hands them to the window, which opens them once
  // the drop has been answered; returns when the window is done with them.
  void dropOnUpperPane(const QList<QUrl>& files) {
    emit upper()->filesDropped(files);
    runQueued();
  }

  // The texts of the pane's context menu, as a right click opens it.
  static QStringList menuTexts(TextPane* pane) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            pane->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(pane->viewport(), &event);
    QStringList texts;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) texts << action->text();
      }
      menu->close();
    }
    return texts;
  }

 private Q_SLOTS:
  void initTestCase() {
    QCOMPARE(QLocale::system().language(), QLocale::Korean);
    installKorean();
    QCOMPARE(korean_->language(), QString("ko_KR"));
    QVERIFY(korean_->toolkitTranslated());
  }
  void init() { QVERIFY(openWindows()); }
  void cleanup() {
    closeWindows();
    if (!korean_) installKorean();
  }

  // The sources' texts as the update target extracts them, merged into a copy of the .ts: every
  // one has its Korean, none is left unfinished, the .ts holds none the sources have dropped, and
  // each translation has the placeholders of its source.
  void koreanIsCompleteAndInStep() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString copy = folder.filePath("zelvora_ko.ts");
    QVERIFY(QFile::copy(QStringLiteral(ZELVORA_TS_FILE), copy));
    QStringList arguments =
        QString::fromUtf8(ZELVORA_LUPDATE_OPTIONS).split('|', Qt::SkipEmptyParts);
    arguments << QStringLiteral(ZELVORA_APP_SOURCE) << "-ts" << copy;
    QProcess lupdate;
    lupdate.start(QStringLiteral(ZELVORA_LUPDATE), arguments);
    QVERIFY(lupdate.waitForFinished(60000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

    const auto kept = readTs(QStringLiteral(ZELVORA_TS_FILE));
    const auto current = readTs(copy);
    QStringList problems;
    for (const Message& m : current) {
      const QString where = m.context + " \"" + m.source + "\"";
      if (m.type == "unfinished" || m.translation.isEmpty()) {
        problems << "no Korean for " + where;
      } else if (placeholders(m.translation) != placeholders(m.source)) {
        problems << "placeholders differ in " + where;
      }
    }
    if (kept.size() != current.size()) {
      problems
          << QString("the .ts holds %1 texts, the sources %2").arg(kept.size()).arg(current.size());
    }
    QVERIFY2(problems.isEmpty(),
             qPrintable("run: cmake --build build --target update_translations, then translate "
                        "app/translations/zelvora_ko.ts:\n" +
                        problems.join('\n')));
    QVERIFY(current.size() > 40);
  }

  // The first of the user's languages that is English or translated decides.
  void languageComesFromTheUsersLanguages_data() {
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("installed");
    QTest::newRow("Korean") << QStringList{"ko-KR"} << "ko_KR";
    QTest::newRow("Korean without a region") << QStringList{"ko"} << "ko_KR";
    QTest::newRow("English first") << QStringList{"en-US", "ko-KR"} << "";
    QTest::newRow("an untranslated language, then Korean")
        << QStringList{"de-DE", "ko-KR"} << "ko_KR";
    QTest::newRow("only an untranslated language") << QStringList{"de-DE"} << "";
    QTest::newRow("none") << QStringList{} << "";
  }
  void languageComesFromTheUsersLanguages() {
    QFETCH(QStringList, languages);
    QFETCH(QString, installed);
    korean_.reset();
    const Translations chosen(languages, {kQmFolder});
    QCOMPARE(chosen.language(), installed);
    QCOMPARE(chosen.toolkitTranslated(), !installed.isEmpty());
    QCOMPARE(QCoreApplication::translate("zelvora::TForm1", "&Open File...") == "&Open File...",
             installed.isEmpty());
  }

  // Every caption, title and label of both windows is the same in Korean as without a
  // translation, and the translation is at work meanwhile (the key field's name for assistive
  // tools is Korean).
  void layoutTextsStayAsTheyAre() {
    const auto inKorean = layoutTexts(*form_);
    const auto aboutInKorean = layoutTexts(*about_);
    QCOMPARE(control<QLineEdit>("edtXORKey")->accessibleName(), QString("XOR 공개 키"));
    closeWindows();
    korean_.reset();
    QVERIFY(openWindows());
    QCOMPARE(control<QLineEdit>("edtXORKey")->accessibleName(), QString("XOR public key"));
    QCOMPARE(inKorean, layoutTexts(*form_));
    QCOMPARE(aboutInKorean, layoutTexts(*about_));
    for (const Command& row : CommandTable()) {
      QCOMPARE(inKorean.at("Form1." + FromUtf8(row.button)), FromUtf8(row.caption));
    }
  }

  // The window's own texts, and the toolkit's, in Korean.
  void windowAdditionsAreKorean() {
    const QStringList menu = menuTexts(upper());
    QVERIFY2(menu.contains("파일 열기(&O)...") && menu.contains("다른 이름으로 저장(&S)..."),
             qPrintable(menu.join(" | ")));
    // The pane's standard items in the toolkit's words.
    QVERIFY2(menu.filter(QRegularExpression("^실행 취소\\(&U\\)")).size() == 1,
             qPrintable(menu.join(" | ")));
    QVERIFY2(menu.filter(QRegularExpression("^모두 선택")).size() == 1,
             qPrintable(menu.join(" | ")));

    QTemporaryDir folder;
    const auto folderDropped =
        AcceptDialogs([&] { dropOnUpperPane({QUrl::fromLocalFile(folder.path())}); });
    QCOMPARE(folderDropped.size(), 1u);
    QCOMPARE(folderDropped[0].text, QDir(folder.path()).absolutePath() +
                                        " 파일을 창에 열 수 없습니다: 파일이 아니라 폴더입니다.");
    const auto twoDropped = AcceptDialogs([&] {
      dropOnUpperPane({QUrl::fromLocalFile("/a"), QUrl::fromLocalFile("/b")});
    });
    QCOMPARE(twoDropped.size(), 1u);
    QCOMPARE(twoDropped[0].text,
             QString("창에는 파일을 한 번에 하나씩 끌어다 놓으십시오 (2개를 놓았습니다)."));

    auto* field = control<QLineEdit>("commandFinderField");
    QCOMPARE(field->placeholderText(),
             QString("버튼 이름, 명령 이름 또는 마지막 작업 (Shift+Enter: 파일에 실행)"));
    QVERIFY(
        CommandFinder::Describe(*FindCommand("btnDeRC4")).contains("아래쪽 창에서 위쪽 창으로"));

    // A file dialog of the toolkit's own.
    QFileDialog dialog(form_.get());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    QVERIFY2(labels.contains("파일 이름(&N):"), qPrintable(labels.join(" | ")));
  }

  // Where the C library has the Korean locale, the reason it gives for a file that cannot be
  // opened is Korean as well, so the whole message is.
  void systemReasonsAreKoreanToo() {
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (messages == nullptr || !QByteArray(messages).startsWith("ko_KR")) {
      QSKIP("the C library has no ko_KR.UTF-8 locale here (./dev.sh test generates it)");
    }
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOENT));
    QVERIFY2(reason.contains(QRegularExpression("[\\x{AC00}-\\x{D7A3}]")), qPrintable(reason));
    QTemporaryDir folder;
    const QString missing = folder.filePath("없는 파일.txt");
    const auto seen = AcceptDialogs([&] { dropOnUpperPane({QUrl::fromLocalFile(missing)}); });
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, missing + " 파일을 창에 열 수 없습니다: " + reason + ".");
  }

  // The flow's failures for memory that ran out are Korean in the window, with their number; a
  // routine's message stays as it is; without a translation each is worded as the command line
  // words it.
  void failuresFollowTheLanguage() {
    using Phase = OutOfMemory::Phase;
    struct Case {
      const char* name;
      Failure failure;
      QString korean;
    };
    const Case cases[] = {
        {"reading the source", OutOfMemory{Phase::reading, 0},
         "원본 창의 텍스트를 읽을 메모리가 부족합니다."},
        {"the transformation", OutOfMemory{Phase::transforming, 1234567},
         "1,234,567바이트 텍스트에 이 명령을 실행할 메모리가 부족합니다."},
        {"writing the result", OutOfMemory{Phase::writing, 20},
         "20바이트 결과를 표시할 메모리가 부족합니다."},
        {"a routine's message, with digits",
         RoutineError{"Not enough memory to show a result of 5 bytes. UUDecode: 1"},
         "Not enough memory to show a result of 5 bytes. UUDecode: 1."},
    };
    for (const Case& c : cases) {
      QCOMPARE(FailureWords(c.failure), c.korean);
    }
    korean_.reset();
    for (const Case& c : cases) {
      std::vector<std::string> messages, errors;
      RecordShown(c.failure, messages, errors);
      QCOMPARE(errors.size(), 1u);
      QCOMPARE(FailureWords(c.failure), FromCodePage(errors[0]));
    }
  }
};

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TApplication application(argc, argv);
  TranslationsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "Translations_test.moc"
