// A file dropped on a command button of the real main window, as a drop from a file manager
// lands: the time from the drop to the result in its pane, and the result. Run as a whole
// process beside zelvora-cli on the same file, it is what a user waits for in the window against
// the command line:
//
//   QT_QPA_PLATFORM=offscreen build/bench/drop_bench FILE [BUTTON]      BUTTON: btnEnMD5
//
// Prints the seconds from the drop to the result, then the result (the target pane's text) on a
// line of its own. Exits 1 when the command ended without a result.

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <cstdio>

#include "app/Application.h"
#include "app/Main.h"
#include "app/PaneBytes.h"
#include "app/about/About.h"
#include "app/textview/TextPane.h"
#include "commands/CommandTable.h"

using namespace zelvora;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: drop_bench FILE [BUTTON]\n");
    return 2;
  }
  const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  const QString buttonName = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("btnEnMD5");
  TApplication application(argc, argv);
  TForm1 form;
  TfrmAbout about;
  frmAbout = &about;
  form.show();
  QCoreApplication::processEvents();
  auto* button = form.findChild<QPushButton*>(buttonName);
  const Command* row = FindCommand(buttonName.toStdString());
  if (button == nullptr || row == nullptr || row->target == Pane::none) {
    std::fprintf(stderr, "no command button %s\n", argv[2]);
    return 2;
  }
  auto* target = form.findChild<TextPane*>(row->target == Pane::decode ? "mmDecode" : "mmEncode");
  target->setPlainText(QString());

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file)});
  QElapsedTimer clock;
  qint64 tookNs = -1;
  QObject::connect(target, &TextPane::textChanged, [&] { tookNs = clock.nsecsElapsed(); });
  clock.start();
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(button, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(button, &drop);
  // The window runs the command once the drop has been answered; the events that run it return
  // once it has ended.
  while (tookNs < 0 && clock.elapsed() < 600'000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  const bool written = tookNs >= 0;
  if (!written) return 1;
  std::printf("%.3f s from the drop to the result\n%s\n", double(tookNs) / 1e9,
              ReadPane(*target).c_str());
  return 0;
}
