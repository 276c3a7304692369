#include "app/FileCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QThread>
#include <new>

#include "app/CommandWait.h"
#include "codecs/Progress.h"
#include "files/ReplaceFile.h"

namespace zelvora {
namespace {

bool onGuiThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

[[noreturn]] void throwFailure(const QString& words) {
  throw InputOutputError(words.toStdString());
}

[[noreturn]] void throwUnsaved(const QString& reason) {
  throwFailure(
      QCoreApplication::translate("zelvora::FileCommand", "The result could not be saved: %1.")
          .arg(reason));
}

[[noreturn]] void throwUnsaved(int error) {
  throwUnsaved(QString::fromLocal8Bit(std::strerror(error)));
}

[[noreturn]] void throwUnsaved(const ReplaceError& error) {
  const auto asItIs = [](std::string_view text) { return std::string(text); };
  throwUnsaved(QString::fromLocal8Bit(ReplaceErrorText(error, asItIs)));
}

}  // namespace

FileCommand::FileCommand(FrontEnd& window, CommandWait& wait, FileSource& source, QString name,
                         std::function<std::optional<QString>()> askTarget, bool toFile)
    : window_(window),
      wait_(wait),
      source_(source),
      name_(std::move(name)),
      askTarget_(std::move(askTarget)),
      toFile_(toFile) {}

FileCommand::~FileCommand() = default;

std::string_view FileCommand::holdSource(Pane) {
  std::string_view whole;
  try {
    wait_.run([&] { whole = source_.holdAll(false); }, false);
  } catch (const SourceReadError& error) {
    throwUnread(error);
  }
  read_ = whole.size();
  return whole;
}

std::size_t FileCommand::readSource(char* into, std::size_t room) {
  std::size_t got = 0;
  try {
    // The flow reads its first piece before the checks, on the GUI thread: a slow file waits on
    // the worker there too.
    if (onGuiThread()) {
      wait_.run([&] { got = source_.read(into, room); }, false);
    } else {
      got = source_.read(into, room);
    }
  } catch (const SourceReadError& error) {
    throwUnread(error);
  }
  read_ += got;
  ReportProgress(read_, source_.bytesAtStart());
  return got;
}

void FileCommand::runTransformation(const std::function<void()>& work) {
  wait_.run([&] {
    const ProgressInPlace position(read_, source_.bytesAtStart());
    work();
  });
}

void FileCommand::throwUnread(const SourceReadError& error) const {
  throwFailure(QCoreApplication::translate("zelvora::FileCommand", "%1 could not be read: %2.")
                   .arg(name_, QString::fromLocal8Bit(error.what())));
}

void FileCommand::openTarget() {
  std::optional<QString> chosen;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { chosen = askTarget_(); },
      onGuiThread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
  if (!chosen) throw Cancelled();
  try {
    file_ = std::make_unique<FileReplacement>(QFile::encodeName(*chosen).toStdString());
  } catch (const ReplaceError& error) {
    throwUnsaved(error);
  }
  fileName_ = *chosen;
  writeToFile(held_);
  std::string().swap(held_);
}

void FileCommand::writeToFile(std::string_view bytes) {
  if (const int error = WriteAll(file_->descriptor(), bytes); error != 0) throwUnsaved(error);
}

void FileCommand::writeTarget(Pane, std::string_view bytes) {
  resultBytes_ += bytes.size();
  if (!file_ && (toFile_ || held_.size() + bytes.size() > kLargestPaneResult)) openTarget();
  if (file_) {
    writeToFile(bytes);
    return;
  }
  held_ += bytes;
}

std::optional<QString> FileCommand::finish(Pane target) {
  if (toFile_ && !file_) openTarget();
  std::optional<QString> saved;
  if (file_) {
    try {
      wait_.run([&] { file_->commit(); }, false);
    } catch (const ReplaceError& error) {
      throwUnsaved(error);
    }
    saved = fileName_;
  } else {
    window_.writeWholeTarget(target, std::move(held_));
  }
  if (lastJob_) window_.setLastJob(*lastJob_);
  return saved;
}

std::optional<FileSource> OpenFileSource(const QString& path, QString& refusal) {
  const QByteArray name = QFile::encodeName(path);
  // Not blocking while it opens: a named pipe with no writer reads as ended at once instead of
  // holding the window in the open.
  const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    refusal = QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    refusal = S_ISDIR(status.st_mode) ? QCoreApplication::translate("zelvora::FileCommand",
                                                                    "it is a folder, not a file")
                                      : QString::fromLocal8Bit(std::strerror(errno));
    ::close(descriptor);
    return std::nullopt;
  }
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return std::optional<FileSource>(std::in_place, descriptor, true);
}

}  // namespace zelvora
