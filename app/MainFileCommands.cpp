// TForm1's commands on files: a file dropped on a command button, or chosen from Ctrl+K, is the
// source of the button's row (FileCommand.h).

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <new>

#include "app/BusyCursor.h"
#include "app/FileCommand.h"
#include "app/Main.h"
#include "app/PaneFiles.h"
#include "app/common/Dialogs.h"
#include "codecs/Progress.h"

namespace zelvora {
namespace {

QString fromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The row a drop on this button runs, when it reads a pane.
const Command* rowTakingFiles(const QPushButton& button) {
  const Command* row = FindCommand(button.objectName().toStdString());
  return row != nullptr && row->action == Action::transform && row->source != Pane::none ? row
                                                                                         : nullptr;
}

std::optional<QString> droppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().front();
  if (!url.isLocalFile()) return std::nullopt;
  return url.toLocalFile();
}

}  // namespace

bool TForm1::buttonDrop(QPushButton& button, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  const Command* row = rowTakingFiles(button);
  const std::optional<QString> file = droppedFile(drop->mimeData());
  if (row == nullptr || !file) {
    drop->ignore();
    return true;
  }
  // Taken as a copy: the file stays where it is.
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) {
    const bool toFile = drop->modifiers().testFlag(Qt::ShiftModifier);
    // Once the drop has been answered.
    QMetaObject::invokeMethod(
        this, [this, row, path = *file, toFile] { runCommandOnFile(*row, path, toFile); },
        Qt::QueuedConnection);
  }
  return true;
}

void TForm1::askAndRunOnFile(const Command& command, bool toFile) {
  if (command.action != Action::transform || command.source == Pane::none) return;
  QFileDialog dialog(this, tr("Run %1 on a file").arg(fromUtf8(command.caption)), lastFolder_);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setObjectName(QStringLiteral("sourceFileDialog"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  lastFolder_ = QFileInfo(dialog.selectedFiles().front()).absolutePath();
  runCommandOnFile(command, dialog.selectedFiles().front(), toFile);
}

std::optional<QString> TForm1::askResultFile(const QString& title, const QString& folder,
                                             const QString& name) {
  BusyCursor::Pause pause;
  QFileDialog dialog(this, title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setObjectName(QStringLiteral("resultFileDialog"));
  dialog.setDirectory(lastFolder_.isEmpty() ? folder : lastFolder_);
  dialog.selectFile(name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

void TForm1::runCommandOnFile(const Command& command, const QString& path, bool toFile) {
  const QString name = QFileInfo(path).absoluteFilePath();
  QString refusal;
  std::optional<FileSource> source = OpenFileSource(path, refusal);
  if (!source) {
    ShowErrorBox(tr("%1 cannot be read: %2.").arg(name, refusal));
    return;
  }
  std::optional<QString> saved;
  std::size_t resultBytes = 0;
  {
    BusyCursor busy;
    InputBlock block(*this);
    running_ = &command;
    wait_.begin(tr("%1 on %2").arg(fromUtf8(command.caption), QFileInfo(path).fileName()));
    const QFileInfo info(path);
    const auto askTarget = [&] {
      return askResultFile(
          tr("Save the result of %1 on %2").arg(fromUtf8(command.caption), info.fileName()),
          info.absolutePath(), info.fileName() + QLatin1Char('.') + fromUtf8(command.name));
    };
    FileCommand front(*this, wait_, *source, name, askTarget, toFile);
    try {
      if (RunCommand(command, front, environment_) == Outcome::done) {
        saved = front.finish(command.target);
        resultBytes = front.resultBytes();
      }
    } catch (const Cancelled&) {
      // Nothing changed: a result file not yet in place is gone.
    } catch (const InputOutputError& error) {
      showFailure(IoFailure{error.what()});
    } catch (const std::bad_alloc&) {
      showFailure(OutOfMemory{OutOfMemory::Phase::writing, front.resultBytes()});
    }
    wait_.end();
    running_ = nullptr;
  }
  offerWholeResult();
  if (saved) {
    ShowMessageDialog(tr("The result (%1 bytes) is saved in %2.")
                          .arg(ByteCount(resultBytes), QFileInfo(*saved).absoluteFilePath()));
  }
  if (closeWhenDone_) {
    closeWhenDone_ = false;
    close();
  }
}

}  // namespace zelvora
