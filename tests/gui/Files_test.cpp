// The panes' files in the real main window, offscreen and under a virtual X display with a window
// manager and the desktop's GTK platform theme: "Open File..." and "Save As..." from a
// pane's context menu with their character sets and line breaks, drops, what is refused and
// what a refusal leaves, what Save As... proposes, the dialogs run once the menu has gone, the
// progress and Cancel of large files, and the file named on the window's command line.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "app/Application.h"
#include "app/FileDialogs.h"
#include "app/Main.h"
#include "app/PaneBytes.h"
#include "app/textview/TextPane.h"
#include "tests/gui/DialogWatcher.h"
#include "tests/gui/SlowIo.h"
#include "tests/gui/WindowFixture.h"

using namespace zelvora;
using namespace std::chrono_literals;

namespace {

QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
  return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// How a test answers the file dialog, and what the dialog proposed before it was answered.
struct Answer {
  QString path;                       // empty: the dialog is cancelled
  std::optional<QString> charset;     // a choice's data to pick; unset: as proposed
  std::optional<LineBreaks> breaks;   // the same for the line breaks
  bool replaceWithoutAsking = false;  // an existing file is replaced without the question
};
struct Proposed {
  bool seen = false;
  QString directory, fileName, nameFilter, charset;
  QStringList nameFilters;
  std::optional<LineBreaks> breaks;  // unset: the dialog has no such row
};

// Answers the first file dialog that shows, as a user would: the name typed into the dialog's
// focused name field, then the dialog accepted. Handed to AcceptDialogs, which calls it once the
// dialog is the active window.
class FileDialogAnswerer {
 public:
  explicit FileDialogAnswerer(Answer answer) : answer_(std::move(answer)) {}
  const Proposed& proposed() const { return proposed_; }
  DialogAnswer asDialogAnswer() {
    return [this](QDialog& dialog) { return answerDialog(dialog); };
  }

 private:
  bool answerDialog(QDialog& window) {
    auto* dialog = qobject_cast<QFileDialog*>(&window);
    if (dialog == nullptr || proposed_.seen) return false;
    proposed_.seen = true;
    proposed_.directory = dialog->directory().absolutePath();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name != nullptr) proposed_.fileName = name->text();
    proposed_.nameFilters = dialog->nameFilters();
    proposed_.nameFilter = dialog->selectedNameFilter();
    auto* charset = dialog->findChild<QComboBox*>(QLatin1String(kCharsetChoice));
    auto* breaks = dialog->findChild<QComboBox*>(QLatin1String(kLineBreakChoice));
    if (charset != nullptr) proposed_.charset = charset->currentData().toString();
    if (breaks != nullptr) proposed_.breaks = LineBreaks(breaks->currentData().toInt());
    if (answer_.path.isEmpty()) {
      dialog->reject();
      return true;
    }
    if (name == nullptr) qFatal("the file dialog has no name field");
    if (answer_.charset && charset != nullptr)
      charset->setCurrentIndex(charset->findData(*answer_.charset));
    if (answer_.breaks && breaks != nullptr)
      breaks->setCurrentIndex(breaks->findData(int(*answer_.breaks)));
    if (answer_.replaceWithoutAsking) dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // Typed where the user types it: the dialog lets go of the file it proposed only for a name
    // typed into its focused field.
    name->setFocus(Qt::OtherFocusReason);
    name->setText(answer_.path);
    window.accept();
    return true;
  }

  Answer answer_;
  Proposed proposed_;
};

// The argument that makes this program the child of aSignalDuringSaveAsLeavesNoTemporaryFile.
constexpr char kSaveUntilKilled[] = "--save-until-killed";

// True when the toolkit has loaded its GTK platform theme into this process.
bool gtkThemeLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libqgtk3.so");
}

}  // namespace

class FilesTest : public QObject, WindowFixture {
  Q_OBJECT

 private:
  QTemporaryDir folder_;

  QString path(const char* name) { return folder_.filePath(QString::fromLatin1(name)); }

  // Opens the pane's context menu as a right click does, picks the entry as a click on it does,
  // and answers the file dialog that follows. Returns when the entry's work has ended, with the
  // message boxes seen.
  std::vector<SeenDialog> pickFromMenu(TextPane* pane, const QString& entry, const Answer& answer,
                                       Proposed* proposed = nullptr) {
    FileDialogAnswerer answerer(answer);
    const auto seen = AcceptDialogs(
        [&] {
          QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                  pane->mapToGlobal(QPoint(5, 5)));
          QApplication::sendEvent(pane->viewport(), &event);
          auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          QVERIFY(menu != nullptr);
          QAction* picked = nullptr;
          for (QAction* action : menu->actions()) {
            if (QString(action->text()).remove(QLatin1Char('&')) == entry) picked = action;
          }
          QVERIFY2(picked != nullptr, qPrintable(entry));
          menu->close();
          picked->trigger();
          // The dialog, the file's reading or writing and the message boxes they bring.
          runQueued();
          QVERIFY(answerer.proposed().seen);
        },
        {}, answerer.asDialogAnswer());
    if (proposed != nullptr) *proposed = answerer.proposed();
    return seen;
  }

  // A drop of files on the pane, as the pane hands them to the window, to the end of its work.
  std::vector<SeenDialog> drop(TextPane* pane, const QList<QUrl>& files) {
    return AcceptDialogs([&] {
      emit pane->filesDropped(files);
      runQueued();
    });
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    // The run under the desktop's GTK platform theme, where the file dialog from the context menu
    // once killed the program: that theme must be the one in use.
    if (qEnvironmentVariable("QT_QPA_PLATFORMTHEME") == u"gtk3" && !gtkThemeLoaded())
      QSKIP("the GTK platform theme is not installed (Debian: qt6-gtk-platformtheme)");
  }
  void init() { QVERIFY(openWindows()); }
  void cleanup() { closeWindows(); }

  // A file's text becomes the pane's as a paste of it would, in the set chosen or, by default,
  // in UTF-8 when it is well-formed UTF-8 and not ASCII alone and in the pane code page
  // otherwise, where its bytes come as they are. Read back, every line break is CR LF. Opening
  // is no command: the last-job line stays.
  void openingAFileReadsItsText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("charset");  // "": the dialog's proposal, which guesses
    QTest::addColumn<QByteArray>("readBack");
    QTest::addColumn<int>("lost");  // characters shown as "?" that the file has otherwise
    QTest::newRow("Korean in the code page, CR LF lines")
        << QByteArray("a\r\n\xC7\xD1\xB0\xA1\r\n") << "" << QByteArray("a\r\n\xC7\xD1\xB0\xA1\r\n")
        << 0;
    QTest::newRow("LF lines") << QByteArray("a\nb\n") << "" << QByteArray("a\r\nb\r\n") << 0;
    QTest::newRow("bytes of no character")
        << QByteArray("\x80\xFFx\xC7") << "" << QByteArray("\x80\xFFx\xC7") << 0;
    QTest::newRow("empty file") << QByteArray() << "" << QByteArray() << 0;
    QTest::newRow("Korean in UTF-8") << QByteArray("\xED\x95\x9C\xEA\xB0\x80\n") << ""
                                     << QByteArray("\xC7\xD1\xB0\xA1\r\n") << 0;
    QTest::newRow("UTF-8 with its mark")
        << QByteArray("\xEF\xBB\xBF\xED\x95\x9C") << "" << QByteArray("\xC7\xD1") << 0;
    QTest::newRow("UTF-16 by its mark")
        << QByteArray("\xFF\xFE\x5C\xD5\r\0\n\0", 8) << "" << QByteArray("\xC7\xD1\r\n") << 0;
    QTest::newRow("a character CP949 lacks")
        << QByteArray("a\xC3\xA9\xF0\x9F\x98\x80") << "" << QByteArray("a??") << 2;
    QTest::newRow("EUC-KR chosen")
        << QByteArray("\xC7\xD1") << "EUC-KR" << QByteArray("\xC7\xD1") << 0;
    QTest::newRow("UTF-8 chosen for CP949 bytes")
        << QByteArray("\xC7\xD1z") << "UTF-8" << QByteArray("??z") << 2;
    QTest::newRow("CP949 chosen for UTF-8 bytes")
        << QByteArray("\xEA\xB0\x80") << "CP949" << QByteArray("\xEA\xB0\x80") << 0;
  }
  void openingAFileReadsItsText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, charset);
    QFETCH(QByteArray, readBack);
    QFETCH(int, lost);
    writeFile(path("in.txt"), bytes);
    upper()->setPlainText("old");
    Answer answer{path("in.txt")};
    if (!charset.isEmpty()) answer.charset = charset;
    Proposed proposed;
    const auto seen = pickFromMenu(upper(), "Open File...", answer, &proposed);
    QCOMPARE(seen.size(), lost > 0 ? 1u : 0u);
    if (lost > 0)
      QVERIFY2(seen[0].text.contains(QString(": %1 in all").arg(lost)), qPrintable(seen[0].text));
    QCOMPARE(proposed.charset, QString());  // the guess
    QCOMPARE(QByteArray::fromStdString(ReadPane(*upper())), readBack);
    QCOMPARE(lastJob(), kLastJobAtStartText);
  }

  // A file with characters the pane shows as "?": the window says how many and where the first
  // stands, and Save As... proposes a free name beside the file rather than the file, until the
  // pane's text is saved in a file of its own.
  void aFileWithLostCharactersIsNotProposedForSaving() {
    const QString opened = path("lossy.txt");
    writeFile(opened, "emoji \xF0\x9F\x98\x80 and \xC3\xA9\n");
    writeFile(path("lossy (2).txt"), "taken");
    auto seen = pickFromMenu(upper(), "Open File...", {opened});
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text,
             QString("Characters of %1 that the pane's code page (CP949) lacks show as \"?\" in "
                     "the pane: 2 in all, the first at line 1, column 7. Save As... proposes "
                     "another file, so that this one keeps them.")
                 .arg(QFileInfo(opened).absoluteFilePath()));
    QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(upper()->toPlainText(), QString("emoji ? and ?\n"));

    Proposed proposed;
    QCOMPARE(pickFromMenu(upper(), "Save As...", {path("lossy (3).txt")}, &proposed).size(), 0u);
    QCOMPARE(proposed.fileName, QString("lossy (3).txt"));
    QCOMPARE(proposed.charset, QString("UTF-8"));
    QCOMPARE(readFile(opened), QByteArray("emoji \xF0\x9F\x98\x80 and \xC3\xA9\n"));
    // The new file holds the pane's text as it is: it may be proposed again.
    QCOMPARE(pickFromMenu(upper(), "Save As...", {}, &proposed).size(), 0u);
    QCOMPARE(proposed.fileName, QString("lossy (3).txt"));
  }

  // A file opened and saved back with what Save As... proposes is the same file, byte for byte:
  // its character set and line breaks are kept.
  void aFileOpenedAndSavedBackIsTheSame_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Korean in UTF-8, LF lines") << QByteArray("\xED\x95\x9C\xEA\xB8\x80\nab\n");
    QTest::newRow("Korean in UTF-8, CR LF lines") << QByteArray("\xED\x95\x9C\r\nab");
    QTest::newRow("CP949 with bytes of no character") << QByteArray("\xC7\xD1\r\n\x80\xFF");
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE\x5C\xD5\n\0a\0", 8);
    QTest::newRow("ASCII, LF lines") << QByteArray("one\ntwo\n");
  }
  void aFileOpenedAndSavedBackIsTheSame() {
    QFETCH(QByteArray, bytes);
    writeFile(path("original.txt"), bytes);
    QCOMPARE(pickFromMenu(lower(), "Open File...", {path("original.txt")}).size(), 0u);
    QCOMPARE(pickFromMenu(lower(), "Save As...", {path("copy.txt")}).size(), 0u);
    QCOMPARE(readFile(path("copy.txt")), bytes);
    QFile::remove(path("copy.txt"));
  }

  // Save As... writes the pane's text in the set and with the line breaks chosen.
  void savingWritesTheChosenSetAndLineBreaks_data() {
    QTest::addColumn<QByteArray>("pane");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<int>("breaks");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("UTF-8, LF") << QByteArray("\xC7\xD1\r\nb\r\n") << "UTF-8" << int(LineBreaks::lf)
                               << QByteArray("\xED\x95\x9C\nb\n");
    QTest::newRow("UTF-8, CR LF") << QByteArray("\xC7\xD1\r\nb") << "UTF-8" << int(LineBreaks::crLf)
                                  << QByteArray("\xED\x95\x9C\r\nb");
    QTest::newRow("EUC-KR") << QByteArray("\xB0\xA1\r\n") << "EUC-KR" << int(LineBreaks::lf)
                            << QByteArray("\xB0\xA1\n");
    QTest::newRow("UTF-16") << QByteArray("a") << "UTF-16" << int(LineBreaks::crLf)
                            << QByteArray(
                                   "\xFF\xFE"
                                   "a\0",
                                   4);
    QTest::newRow("the code page keeps bytes of no character")
        << QByteArray("\x80\xFF\r\n") << "CP949" << int(LineBreaks::lf) << QByteArray("\x80\xFF\n");
  }
  void savingWritesTheChosenSetAndLineBreaks() {
    QFETCH(QByteArray, pane);
    QFETCH(QString, charset);
    QFETCH(int, breaks);
    QFETCH(QByteArray, expected);
    WritePane(*upper(), pane.toStdString());
    const QString target = path("chosen.txt");
    const auto seen =
        pickFromMenu(upper(), "Save As...", {target, charset, LineBreaks(breaks), true});
    QCOMPARE(seen.size(), 0u);
    QCOMPARE(readFile(target), expected);
    QCOMPARE(lastJob(), kLastJobAtStartText);
  }

  // A character the chosen set has no form for, and a byte that is no character, are refused
  // with where they stand; nothing is written, and the message says what became of the file.
  void savingRefusesWhatTheSetCannotWrite_data() {
    QTest::addColumn<QByteArray>("pane");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<bool>("existed");
    QTest::addColumn<QString>("reason");
    // 똠 (U+B620, CP949 8C 63) is one of the syllables CP949 adds to EUC-KR's.
    QTest::newRow("a syllable EUC-KR lacks, over a file")
        << QByteArray("\xC7\xD1\r\nab\x8C\x63") << "EUC-KR" << true
        << QString::fromUtf8(
               "EUC-KR has no \"똠\" (U+b620), at line 2, column 3. The file was left as it was.");
    QTest::newRow("the same, no file before")
        << QByteArray("\xC7\xD1\r\nab\x8C\x63") << "EUC-KR" << false
        << QString::fromUtf8(
               "EUC-KR has no \"똠\" (U+b620), at line 2, column 3. No file was made.");
    QTest::newRow("a byte that is no character, in UTF-8")
        << QByteArray("x\x80") << "UTF-8" << false
        << QString(
               "line 1, column 2 holds the byte 0x80, which is no character of CP949 (only "
               "CP949 saves it as it is). No file was made.");
  }
  void savingRefusesWhatTheSetCannotWrite() {
    QFETCH(QByteArray, pane);
    QFETCH(QString, charset);
    QFETCH(bool, existed);
    QFETCH(QString, reason);
    const QString target = path("refused.txt");
    QFile::remove(target);
    if (existed) writeFile(target, "old contents");
    WritePane(*lower(), pane.toStdString());
    const auto seen = AcceptDialogs(
        [&] { form_->saveFile(*lower(), target, FileEncoding{charset.toStdString()}); });
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(seen[0].text, target + " was not saved: " + reason);
    QCOMPARE(QFile::exists(target), existed);
    if (existed) QCOMPARE(readFile(target), QByteArray("old contents"));
    QCOMPARE(filesIn(folder_.path()).filter("refused"),
             existed ? QStringList{"refused.txt"} : QStringList());
  }

  // What Save As... proposes: the file name the pane's text came from (a file's, or the command
  // that wrote it), in the folder last used in this run; the set and line breaks of the file the
  // text came from, else the locale's set and LF; text files beside all files, a typed name
  // without a suffix taking ".txt".
  void saveAsProposesNameFolderAndEncoding() {
    const QString locale = QString::fromStdString(LocaleCharset());
    Proposed proposed;
    upper()->setPlainText("typed");
    QCOMPARE(pickFromMenu(upper(), "Save As...", {}, &proposed).size(), 0u);
    QCOMPARE(proposed.fileName, QString("text.txt"));
    QCOMPARE(proposed.charset, locale);
    QVERIFY(proposed.breaks == LineBreaks::lf);
    QCOMPARE(proposed.nameFilters, (QStringList{"Text files (*.txt)", "All files (*)"}));
    QCOMPARE(proposed.nameFilter, QString("Text files (*.txt)"));

    // Opened from a file in another folder (here as the command line opens it): that folder is
    // the last one, the file's name and encoding are proposed.
    QVERIFY(QDir(folder_.path()).mkpath("elsewhere"));
    const QString elsewhere = folder_.filePath("elsewhere");
    writeFile(elsewhere + "/korean.txt", "\xED\x95\x9C\n");
    QCOMPARE(
        AcceptDialogs([&] { form_->loadFile(Pane::encode, elsewhere + "/korean.txt"); }).size(),
        0u);
    QCOMPARE(pickFromMenu(upper(), "Save As...", {}, &proposed).size(), 0u);
    QCOMPARE(proposed.directory, elsewhere);
    QCOMPARE(proposed.fileName, QString("korean.txt"));
    QCOMPARE(proposed.charset, QString("UTF-8"));
    QVERIFY(proposed.breaks == LineBreaks::lf);

    // Written by a command: named after it, in the locale's set again; the folder stays.
    QTest::mouseClick(control<QPushButton>("btnEnBase64"), Qt::LeftButton);
    QCOMPARE(pickFromMenu(lower(), "Save As...", {}, &proposed).size(), 0u);
    QCOMPARE(proposed.fileName, QString("base64-encode.txt"));
    QCOMPARE(proposed.directory, elsewhere);
    QCOMPARE(proposed.charset, locale);
    QVERIFY(proposed.breaks == LineBreaks::lf);

    // A name typed without a suffix gets ".txt" while "Text files" is chosen.
    QCOMPARE(pickFromMenu(lower(), "Save As...", {elsewhere + "/bare"}).size(), 0u);
    QCOMPARE(readFile(elsewhere + "/bare.txt"), QByteArray::fromStdString(ReadPane(*lower())));
    // The open dialog starts in the last folder too, and proposes the guess.
    QCOMPARE(pickFromMenu(lower(), "Open File...", {}, &proposed).size(), 0u);
    QCOMPARE(proposed.directory, elsewhere);
    QCOMPARE(proposed.charset, QString());
    QVERIFY(!proposed.breaks.has_value());
  }

  // Picked from the context menu with the keyboard (the menu opened by the Menu key or by
  // Shift+F10, the entry by its underlined letter), the entry's dialog opens only once the
  // menu's own handling of the key has returned: the menu is deleted when it closes, and a
  // dialog run from inside its key handling returned into a deleted menu.
  void fileDialogsRunAfterTheMenuHasGone_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("menuKey");
    QTest::addColumn<int>("menuModifiers");
    QTest::addColumn<int>("letter");
    QTest::newRow("Open File... by the Menu key")
        << "Open File..." << int(Qt::Key_Menu) << int(Qt::NoModifier) << int(Qt::Key_O);
    QTest::newRow("Save As... by Shift+F10")
        << "Save As..." << int(Qt::Key_F10) << int(Qt::ShiftModifier) << int(Qt::Key_S);
  }
  void fileDialogsRunAfterTheMenuHasGone() {
    QFETCH(QString, entry);
    QFETCH(int, menuKey);
    QFETCH(int, menuModifiers);
    QFETCH(int, letter);
    writeFile(path("keyed.txt"), "from the keyboard");
    upper()->setPlainText("typed");
    upper()->setFocus();
    QTRY_VERIFY(upper()->hasFocus());
    bool insideTheKey = false, dialogInsideTheKey = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (insideTheKey && qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
        dialogInsideTheKey = true;
    });
    watch.start(5);
    const bool opening = entry == "Open File...";
    FileDialogAnswerer answerer({opening ? path("keyed.txt") : path("saved by key.txt")});
    const auto seen = AcceptDialogs(
        [&] {
          QTest::keyClick(upper(), Qt::Key(menuKey), Qt::KeyboardModifiers(menuModifiers));
          QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          QVERIFY(menu != nullptr);
          insideTheKey = true;
          QTest::keyClick(menu, Qt::Key(letter));
          insideTheKey = false;
          runQueued();
          QVERIFY(answerer.proposed().seen);
          QTRY_VERIFY(menu.isNull());
        },
        {}, answerer.asDialogAnswer());
    QCOMPARE(seen.size(), 0u);
    QVERIFY(!dialogInsideTheKey);
    if (opening)
      QCOMPARE(upper()->toPlainText(), QString("from the keyboard"));
    else
      QCOMPARE(readFile(path("saved by key.txt")), QByteArray("typed"));
  }

  // A file dropped on a pane opens in that pane.
  void droppedFileOpensInThePane() {
    writeFile(path("dropped.txt"), "dropped\r\ntext");
    lower()->setPlainText("old");
    QCOMPARE(drop(lower(), {QUrl::fromLocalFile(path("dropped.txt"))}).size(), 0u);
    QCOMPARE(ReadPane(*lower()), std::string("dropped\r\ntext"));
    QCOMPARE(upper()->toPlainText(), QString());
  }

  // What a pane cannot take is refused by name and reason, and the pane stays as it was.
  void refusedFilesLeaveThePane_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a zero byte") << "zero.bin"
                                 << "it holds a zero byte at offset 3, and a pane's text ends at "
                                    "its first zero byte.";
    QTest::newRow("a zero character in UTF-16")
        << "zero16.txt"
        << "its text holds a zero character at line 2, column 2, and a pane's text ends at its "
           "first zero byte.";
    QTest::newRow("a folder") << "folder"
                              << "it is a folder, not a file.";
    QTest::newRow("a named pipe") << "pipe"
                                  << "it is not a regular file.";
    QTest::newRow("over 1 GiB") << "huge.bin"
                                << "it holds 1,073,741,825 bytes, more than the 1 GiB a pane "
                                   "takes.";
    QTest::newRow("no such file") << "missing.txt"
                                  << "No such file or directory.";
  }
  void refusedFilesLeaveThePane() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString file = folder_.filePath(name);
    writeFile(folder_.filePath("zero.bin"), QByteArray("abc\0def", 7));
    writeFile(folder_.filePath("zero16.txt"), QByteArray("\xFF\xFE\n\0a\0\0\0", 8));
    QDir(folder_.path()).mkpath("folder");
    ::mkfifo(QFile::encodeName(folder_.filePath("pipe")).constData(), 0600);
    {
      QFile huge(folder_.filePath("huge.bin"));  // sparse: takes no room on the disk
      QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize((qint64{1} << 30) + 1));
    }
    upper()->setPlainText("keep me");
    const auto seen = drop(upper(), {QUrl::fromLocalFile(file)});
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(seen[0].text, file + " cannot be opened in the pane: " + reason);
    QCOMPARE(upper()->toPlainText(), QString("keep me"));
    QCOMPARE(lastJob(), kLastJobAtStartText);
  }

  void severalDroppedFilesAreRefused() {
    upper()->setPlainText("keep me");
    const auto seen =
        drop(upper(), {QUrl::fromLocalFile(path("a.txt")), QUrl::fromLocalFile(path("b.txt"))});
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, QString("Drop one file at a time on a pane (2 were dropped)."));
    QCOMPARE(upper()->toPlainText(), QString("keep me"));
  }

  // Saved in the pane code page, a pane's file holds the bytes the commands read, lines joined by
  // CR LF, in a new file or over an old one, which keeps its permissions, or through a link; no
  // temporary file is left behind.
  void saveAsWritesThePaneBytes() {
    const QString fresh = path("fresh.txt");
    upper()->setPlainText(QString::fromUtf8("한\nb"));
    const auto seen =
        pickFromMenu(upper(), "Save As...", {fresh, QString("CP949"), LineBreaks::crLf});
    QCOMPARE(seen.size(), 0u);
    QCOMPARE(readFile(fresh), QByteArray("\xC7\xD1\r\nb"));

    const QString target = path("saved.txt");
    writeFile(target, "old contents");
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    QCOMPARE(AcceptDialogs([&] {
               form_->saveFile(*upper(), target, FileEncoding{"CP949", LineBreaks::crLf});
             }).size(),
             0u);
    QCOMPARE(readFile(target), QByteArray("\xC7\xD1\r\nb"));
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(target).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 07777, 0640u);
    QCOMPARE(QDir(folder_.path()).entryList({".*"}, QDir::Hidden | QDir::Files), QStringList());
    QCOMPARE(lastJob(), kLastJobAtStartText);

    // Through a link to a file yet to be made: the file is made, and the link stays a link.
    const QString link = path("link.txt");
    QVERIFY(QFile::link(path("made-through-link.txt"), link));
    QCOMPARE(AcceptDialogs([&] {
               form_->saveFile(*upper(), link, FileEncoding{"CP949", LineBreaks::crLf});
             }).size(),
             0u);
    QCOMPARE(readFile(path("made-through-link.txt")), QByteArray("\xC7\xD1\r\nb"));
    QVERIFY(QFileInfo(link).isSymLink());
  }

  // A write that fails half-way (the file-size limit stops it) says why, leaves the old file
  // whole and removes its temporary file; a folder that does not exist makes no file.
  void failedSaveLeavesTheOldFile() {
    const QString target = path("kept.txt");
    writeFile(target, "old contents");
    lower()->setPlainText(QString(100000, 'x'));
    struct rlimit old {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    const auto seen = AcceptDialogs([&] { form_->saveFile(*lower(), target); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, target + " was not saved: File too large. The file was left as it was.");
    QCOMPARE(readFile(target), QByteArray("old contents"));
    QCOMPARE(QDir(folder_.path()).entryList({".*"}, QDir::Hidden | QDir::Files), QStringList());

    const QString nowhere = path("no-such-folder/new.txt");
    const auto told = AcceptDialogs([&] { form_->saveFile(*lower(), nowhere); });
    QCOMPARE(told.size(), 1u);
    QCOMPARE(told[0].text,
             nowhere + " was not saved: No such file or directory. No file was made.");
  }

  // Save As... onto a file that is no regular one refuses it without waiting on it (a named pipe
  // that nothing reads once hung the window for good, and its later reader got the text) and
  // writes nothing into it.
  void specialFilesAreRefusedWithoutWaiting_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("a named pipe that nothing reads") << "pipe.txt";
    QTest::newRow("a named pipe with a reader") << "read pipe.txt";
    QTest::newRow("a socket") << "socket.txt";
    QTest::newRow("a device") << "/dev/null";
    QTest::newRow("a descriptor of the program") << "/dev/stdout";
  }
  void specialFilesAreRefusedWithoutWaiting() {
    QFETCH(QString, name);
    const QString target = name.startsWith('/') ? name : path(qPrintable(name));
    const QByteArray file = QFile::encodeName(target);
    int reader = -1;
    if (name.contains("pipe")) {
      QVERIFY(::mkfifo(file.constData(), 0600) == 0);
      if (name.startsWith("read")) {
        reader = ::open(file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
      }
    }
    int socket = -1;
    if (name.contains("socket")) {
      socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      QVERIFY(std::size_t(file.size()) < sizeof address.sun_path);
      std::memcpy(address.sun_path, file.constData(), std::size_t(file.size()) + 1);
      QVERIFY(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    }
    upper()->setPlainText("not for a pipe");
    const auto seen = AcceptDialogs([&] { form_->saveFile(*upper(), target); });
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text,
             target + " was not saved: it is not a regular file. The file was left as it was.");
    if (name.contains("pipe")) {
      // Whatever reads the pipe now gets nothing.
      if (reader < 0) reader = ::open(file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      char byte = 0;
      QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
      ::close(reader);
    }
    if (socket >= 0) ::close(socket);
    if (!name.startsWith('/')) QFile::remove(target);
    QCOMPARE(QDir(folder_.path()).entryList({".*"}, QDir::Hidden | QDir::Files), QStringList());
  }

  // A signal that ends the program while Save As... writes a new file with a name (where the file
  // system has no unnamed files) removes that file, as the command line does: a child of this
  // test saves a large text with each write held up, on a file system without unnamed files
  // (tests/cli/FaultInjection), and is sent SIGTERM once its new file is there.
  void aSignalDuringSaveAsLeavesNoTemporaryFile() {
    const QString target = path("signalled.txt");
    writeFile(target, "old contents");
    const int watch = ::inotify_init1(IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(folder_.path()).constData(), IN_CREATE) >=
            0);
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray targetName = QFile::encodeName(target);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("LD_PRELOAD", ZELVORA_FAULT_INJECTION_PATH, 1);
      ::setenv("ZELVORA_NO_UNNAMED_FILES", "1", 1);
      ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
      ::execl(self.constData(), self.constData(), kSaveUntilKilled, targetName.constData(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    QVERIFY(child > 0);
    // The new file's name, once it is made.
    QString made;
    alignas(inotify_event) char events[4096];
    while (!made.startsWith(".zelvora-")) {
      pollfd ready{watch, POLLIN, 0};
      if (::poll(&ready, 1, 60000) != 1) break;  // a child that never saves is told below
      const ssize_t got = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0) made = QFile::decodeName(event->name);
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    ::close(watch);
    ::kill(child, SIGTERM);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(made.startsWith(".zelvora-"), "the child made no new file with a name");
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGTERM);
    QCOMPARE(filesIn(folder_.path()).filter("zelvora"), QStringList());
    QCOMPARE(readFile(target), QByteArray("old contents"));
  }

  // A large file is read and written on the worker thread: the progress dialog shows after the
  // delay, the window paints meanwhile, and Cancel leaves the pane, or the old file, as it was.
  // The reads and writes are slowed (SlowIo.h) so that each takes well over the delay.
  void largeFilesShowProgressAndCancel_data() {
    QTest::addColumn<bool>("saving");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("open, cancelled") << false << true;
    QTest::newRow("open, to the end") << false << false;
    QTest::newRow("save, cancelled") << true << true;
    QTest::newRow("save, to the end") << true << false;
  }
  void largeFilesShowProgressAndCancel() {
    QFETCH(bool, saving);
    QFETCH(bool, cancel);
    const QByteArray large(std::size_t{48} << 20, 'a');  // twelve of the window's blocks
    const QString file = path("large.txt");
    writeFile(file, saving ? QByteArray("old contents") : large);
    upper()->setPlainText(saving ? QString::fromLatin1(large) : QString("keep me"));
    const test::SlowIo slow(100ms);
    bool shown = false, cancelled = false;
    QString label;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* progress = form_->findChild<QDialog*>(QStringLiteral("progressDialog"));
      if (progress == nullptr || !progress->isVisible()) return;
      if (!shown) label = progress->findChild<QLabel*>(QStringLiteral("progressLabel"))->text();
      shown = true;
      if (cancel && !cancelled) {
        cancelled = true;
        QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("btnCancel")),
                          Qt::LeftButton);
      }
    });
    watch.start(10);
    const auto seen = AcceptDialogs([&] {
      if (saving)
        form_->saveFile(*upper(), file, FileEncoding{"UTF-8", LineBreaks::crLf});
      else
        form_->loadFile(*upper(), file);
    });
    QCOMPARE(seen.size(), 0u);
    QVERIFY(shown);
    QVERIFY2(label.contains("large.txt"), qPrintable(label));
    const QByteArray expected = saving ? (cancel ? QByteArray("old contents") : large) : large;
    if (saving) {
      QCOMPARE(readFile(file).size(), expected.size());
      QVERIFY(readFile(file) == expected);
      QCOMPARE(filesIn(folder_.path()).filter("large"), QStringList{"large.txt"});
    } else {
      QCOMPARE(upper()->length(), cancel ? qsizetype(7) : qsizetype(large.size()));
      if (cancel) QCOMPARE(upper()->toPlainText(), QString("keep me"));
    }
    QCOMPARE(lastJob(), kLastJobAtStartText);
  }

  // Dropped from another program (a drag in a process of its own, through the window system),
  // a file and a text are taken as copies although the drag proposes a move, so the source keeps
  // them. Needs a window system that runs drags (the run under X) and PyQt6 for the source.
  void dropsFromAnotherProgramAreCopies() {
    if (QGuiApplication::platformName() != u"xcb")
      QSKIP("this platform runs no drag and drop between programs; the run under X tests it");
    writeFile(path("dragged.txt"), "\xED\x95\x9C dragged");
    const struct {
      const char* name;
      const char* kind;
      QString payload;
      TextPane* pane;
      QString shown;
    } cases[] = {
        {"a file", "file", path("dragged.txt"), lower(), QString::fromUtf8("한 dragged")},
        {"a text", "text", QStringLiteral("dragged text"), upper(), QStringLiteral("dragged text")},
    };
    for (const auto& c : cases) {
      c.pane->setPlainText(QString());
      const QPoint target = c.pane->viewport()->mapToGlobal(c.pane->viewport()->rect().center());
      QProcess source;
      source.start(QStringLiteral(ZELVORA_PYTHON3),
                   {QStringLiteral(ZELVORA_DRAG_SOURCE), QString::fromLatin1(c.kind), c.payload,
                    QString::number(target.x()), QString::number(target.y())});
      QVERIFY2(source.waitForStarted(), c.name);
      const auto seen = AcceptDialogs([&] {
        // The source ends once this window has answered the drop, which queues the file's
        // opening.
        QTRY_VERIFY_WITH_TIMEOUT(source.state() == QProcess::NotRunning, 30000);
        runQueued();
      });
      if (source.exitCode() == 77)
        QSKIP(
            qPrintable("no drag source: " + QString::fromLocal8Bit(source.readAllStandardError())));
      QVERIFY2(seen.empty(), c.name);
      QCOMPARE(QString::fromLatin1(source.readAllStandardOutput()).trimmed(), QString("copy"));
      QCOMPARE(c.pane->toPlainText(), c.shown);
      QVERIFY(QFile::exists(path("dragged.txt")));
    }
  }

  // `Zelvora FILE` opens FILE in the upper pane; anything else on the command line is refused.
  void theCommandLineNamesAFile() {
    const struct {
      const char* name;
      QStringList arguments;
      QString file;
      bool refused;
      bool help;
    } cases[] = {
        {"nothing", {"Zelvora"}, "", false, false},
        {"a file", {"Zelvora", "notes.txt"}, "notes.txt", false, false},
        {"a file after --", {"Zelvora", "--", "-notes.txt"}, "-notes.txt", false, false},
        {"two files", {"Zelvora", "a.txt", "b.txt"}, "", true, false},
        {"an unknown option", {"Zelvora", "--frobnicate"}, "", true, false},
        {"help", {"Zelvora", "--help"}, "", false, true},
    };
    for (const auto& c : cases) {
      const StartupArguments read = ReadStartupArguments(c.arguments);
      QVERIFY2(read.file == c.file, c.name);
      QVERIFY2(read.usageError.isEmpty() != c.refused, c.name);
      QVERIFY2(read.help == c.help, c.name);
    }
    // An unknown option is named on the terminal as zelvora-cli names it: no control byte of it
    // reaches the terminal.
    QCOMPARE(ReadStartupArguments({"Zelvora", "--\x1b]0;x\a"}).usageError,
             QString("unknown option '--'$'\\033'']0;x'$'\\a'"));
    QCOMPARE(ReadStartupArguments({"Zelvora", "--frobnicate"}).usageError,
             QString("unknown option '--frobnicate'"));
    // The start-up opens it as Open File... does.
    writeFile(path("given.txt"), "\xED\x95\x9C");
    form_->loadFile(Pane::encode, path("given.txt"));
    QCOMPARE(ReadPane(*upper()), std::string("\xC7\xD1"));
  }
};

// The child of aSignalDuringSaveAsLeavesNoTemporaryFile: the main window saves a large text to
// `target`, each large write held up for an hour, until a signal ends it.
int saveUntilKilled(int argc, char** argv, const char* target) {
  TApplication application(argc, argv);
  TForm1 form;
  auto* pane = form.findChild<TextPane*>(QStringLiteral("mmEncode"));
  if (pane == nullptr) return 2;
  pane->setPlainText(QString(8 << 20, 'a'));
  const test::SlowIo slow(std::chrono::hours(1));
  form.saveFile(*pane, QFile::decodeName(target), FileEncoding{"UTF-8", LineBreaks::crLf});
  return 1;  // the save ended: no signal came
}

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  if (argc == 3 && std::strcmp(argv[1], kSaveUntilKilled) == 0) {
    int childArgc = 1;
    return saveUntilKilled(childArgc, argv, argv[2]);
  }
  TApplication application(argc, argv);
  FilesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "Files_test.moc"
