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
#include <system_error>

#include "app/CommandWait.h"
#include "codecs/Progress.h"
#include "files/ReplaceFile.h"

namespace zelvora {
namespace {

bool onGuiThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

FileCommand::FileCommand(FrontEnd& window, CommandWait& wait, FileSource& source,
                         std::function<std::optional<QString>()> askTarget, bool toFile)
    : window_(window),
      wait_(wait),
      source_(source),
      askTarget_(std::move(askTarget)),
      toFile_(toFile) {}

FileCommand::~FileCommand() = default;

std::string_view FileCommand::holdSource(Pane) {
  std::string_view whole;
  wait_.run([&] { whole = source_.holdAll(false); }, false);
  read_ = whole.size();
  return whole;
}

std::size_t FileCommand::readSource(char* into, std::size_t room) {
  std::size_t got = 0;
  // The flow reads its first piece before the checks, on the GUI thread: a slow file waits on
  // the worker there too.
  if (onGuiThread()) {
    wait_.run([&] { got = source_.read(into, room); }, false);
  } else {
    got = source_.read(into, room);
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

void FileCommand::openTarget() {
  std::optional<QString> chosen;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { chosen = askTarget_(); },
      onGuiThread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
  if (!chosen) throw Cancelled();
  file_ = std::make_unique<FileReplacement>(QFile::encodeName(*chosen).toStdString());
  fileName_ = *chosen;
  if (const int error = WriteAll(file_->descriptor(), held_); error != 0) {
    throw std::system_error(error, std::generic_category());
  }
  std::string().swap(held_);
}

void FileCommand::writeTarget(Pane, std::string_view bytes) {
  resultBytes_ += bytes.size();
  if (!file_ && (toFile_ || held_.size() + bytes.size() > kLargestPaneResult)) openTarget();
  if (file_) {
    if (const int error = WriteAll(file_->descriptor(), bytes); error != 0) {
      throw std::system_error(error, std::generic_category());
    }
    return;
  }
  held_ += bytes;
}

std::optional<QString> FileCommand::finish(Pane target) {
  if (toFile_ && !file_) openTarget();
  std::optional<QString> saved;
  if (file_) {
    wait_.run([&] { file_->commit(); }, false);
    saved = fileName_;
  } else {
    window_.writeWholeTarget(target, std::move(held_));
  }
  if (lastJob_) window_.setLastJob(*lastJob_);
  return saved;
}

std::optional<FileSource> OpenFileSource(const QString& path, QString& refusal) {
  const QByteArray name = QFile::encodeName(path);
  // Not blocking while it opens: a named pipe without a writer is refused instead of waited for.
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
