// A command run on a file's bytes in the real window offscreen (a file dropped on its button,
// Shift+Enter in Ctrl+K): every row's cases from the shared table, each result against
// zelvora-cli COMMAND FILE on the same file, into the pane and into a file the user names; a
// drop on a button is taken as a copy and runs its row.

#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/Main.h"
#include "app/PaneBytes.h"
#include "tests/gui/WindowFixture.h"
#include "tests/support/CommandCases.h"
#include "tests/support/Process.h"

using namespace zelvora;

namespace {

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, std::string_view bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// Answers the result's save dialog with `path` whenever it shows.
class ResultFileAnswerer {
 public:
  explicit ResultFileAnswerer(QString path) : path_(std::move(path)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || dialog->objectName() != "resultFileDialog") return;
      ++asked_;
      // selectFile() leaves the name field as it is while the field has the focus.
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path_);
      static_cast<QDialog*>(dialog)->accept();
    });
    timer_.start(5);
  }
  int asked() const { return asked_; }

 private:
  QString path_;
  QTimer timer_;
  int asked_ = 0;
};

}  // namespace

class FileCommandTest : public QObject, WindowFixture {
  Q_OBJECT

  QTemporaryDir folder_;
  QString path(const char* name) { return folder_.filePath(QString::fromLatin1(name)); }

  // zelvora-cli COMMAND FILE: its standard output, or nullopt when it did not end as done.
  std::optional<QByteArray> cliResult(const CommandCase& c, const QString& source) {
    std::vector<std::string> arguments{ZELVORA_CLI_PATH, "--key=" + std::string(c.keyField)};
    if (!c.rc4Key.empty()) arguments.push_back("--rc4-key=" + std::string(c.rc4Key));
    arguments.push_back(std::string(c.command));
    arguments.push_back(source.toStdString());
    const std::string out = path("cli.out").toStdString();
    const ChildResult r = RunProgram(arguments, "/dev/null", out, path("cli.err").toStdString());
    if (r.status != 0) return std::nullopt;
    return readFile(QString::fromStdString(out));
  }

  void prepare(const CommandCase& c) {
    control<QLineEdit>("edtXORKey")->setText(FromUtf8(c.keyField));
    upper()->setPlainText("before");
    lower()->setPlainText("before");
  }

 private Q_SLOTS:
  void init() { QVERIFY(openWindows()); }
  void cleanup() { closeWindows(); }

  // Every case that writes (from a file that is not empty, under the build's RC4 key), into the
  // pane and into a file: the bytes zelvora-cli writes for the same file.
  void everyRowGivesTheCommandLinesBytes() {
    int compared = 0;
    for (const CommandCase& c : kCommandCases) {
      const Command& row = RowOf(c.command);
      if (c.expect != Expect::writes || c.source.empty() || !c.rc4Key.empty() ||
          row.source == Pane::none) {
        continue;
      }
      const QString source = path("source.bin");
      writeFile(source, SourceOf(c));
      const std::optional<QByteArray> expected = cliResult(c, source);
      QVERIFY2(expected.has_value(), c.name.data());

      prepare(c);
      // A result with a zero byte shows up to it, and the window offers to save it whole.
      const qsizetype zero = expected->indexOf('\0');
      QCOMPARE(AcceptDialogs([&] { form_->runCommandOnFile(row, source); }).size(),
               zero < 0 ? 0u : 1u);
      const QByteArray written = QByteArray::fromStdString(ReadPane(*pane(row.target)));
      QCOMPARE(written, expected->left(zero < 0 ? expected->size() : zero));
      if (!row.lastJob.empty()) QCOMPARE(lastJob(), FromUtf8(row.lastJob));

      prepare(c);
      const QString result = path("result.bin");
      QFile::remove(result);
      ResultFileAnswerer answerer(result);
      const auto seen = AcceptDialogs([&] { form_->runCommandOnFile(row, source, true); });
      QCOMPARE(answerer.asked(), 1);
      QCOMPARE(seen.size(), 1u);  // where the result was saved
      QCOMPARE(readFile(result), *expected);
      QCOMPARE(pane(row.target)->toPlainText(), QString("before"));
      ++compared;
    }
    QVERIFY(compared > 20);
  }

  // A refused file changes nothing and shows the row's message; a folder is no source.
  void refusalsAndFolders() {
    const QString source = path("not base64.txt");
    writeFile(source, "!!!!");
    upper()->setPlainText("keep");
    auto seen =
        AcceptDialogs([&] { form_->runCommandOnFile(*FindCommand("base64-decode"), source); });
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, FromUtf8(FindCommand("base64-decode")->checks[0].message));
    QCOMPARE(upper()->toPlainText(), QString("keep"));
    seen = AcceptDialogs([&] { form_->runCommandOnFile(*FindCommand("md5"), folder_.path()); });
    QCOMPARE(seen.size(), 1u);
    QVERIFY(seen[0].text.endsWith("cannot be read: it is a folder, not a file."));
  }

  // A drop of one file on a command button is taken as a copy and runs the row on it; a button
  // that reads no pane takes none.
  void aDropOnAButtonRunsItsRow() {
    const QString source = path("abc");
    writeFile(source, "abc");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(source)});
    auto* md5 = control<QPushButton>("btnEnMD5");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(md5, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(md5, &drop);
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    // RFC 1321's MD5 of "abc".
    QTRY_COMPARE(lower()->toPlainText(), QString("900150983cd24fb0d6963f7d28e17f72"));
    QVERIFY(readFile(source) == "abc");

    QDragEnterEvent onAbout(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control<QPushButton>("BitBtn15"), &onAbout);
    QVERIFY(!onAbout.isAccepted());
  }
};

QTEST_MAIN(FileCommandTest)
#include "FileCommand_test.moc"
