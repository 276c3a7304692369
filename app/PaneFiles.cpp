#include "app/PaneFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstring>

#include "files/ReplaceFile.h"

namespace zelvora {
namespace {

QString systemError(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor unless it was handed on; a close that reports an error is told by
// closeChecked().
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // 0, or the errno of a failed close.
  int closeChecked() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace

QString ByteCount(std::size_t bytes) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong{bytes});
}

FileForPane ReadFileForPane(const QString& path) {
  FileForPane file;
  const QByteArray name = QFile::encodeName(path);
  // Not blocking: a named pipe is refused below instead of waiting for a writer.
  Descriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    file.refusal = systemError(errno);
    return file;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    file.refusal = systemError(errno);
    return file;
  }
  if (S_ISDIR(info.st_mode)) {
    file.refusal = QCoreApplication::translate("zelvora::PaneFiles", "it is a folder, not a file");
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.refusal = QCoreApplication::translate("zelvora::PaneFiles", "it is not a regular file");
    return file;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size > kLargestPaneFile) {
    file.refusal = QCoreApplication::translate(
                       "zelvora::PaneFiles", "it holds %1 bytes, more than the 1 GiB a pane takes")
                       .arg(ByteCount(size));
    return file;
  }
  // The size is the one the file had when it was opened; a file that grows meanwhile (or one of
  // the system's files that tell no size) is read to its end, but never beyond the limit.
  const QString tooLarge = QCoreApplication::translate(
      "zelvora::PaneFiles", "it grew beyond the 1 GiB a pane takes while it was read");
  file.bytes.resize(size);
  std::size_t have = 0;
  for (;;) {
    if (have == file.bytes.size()) file.bytes.resize(have + 65536);
    const ssize_t got = ::read(fd.get(), file.bytes.data() + have, file.bytes.size() - have);
    if (got < 0) {
      if (errno == EINTR) continue;
      file.refusal = systemError(errno);
      file.bytes = {};
      return file;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
    if (have > kLargestPaneFile) {
      file.refusal = tooLarge;
      file.bytes = {};
      return file;
    }
  }
  file.bytes.resize(have);
  if (const int error = fd.closeChecked(); error != 0) {
    file.refusal = systemError(error);
    file.bytes = {};
    return file;
  }
  if (const std::size_t zero = file.bytes.find('\0'); zero != std::string::npos) {
    file.refusal = QCoreApplication::translate("zelvora::PaneFiles",
                                               "it holds a zero byte at offset %1, and a pane's "
                                               "text ends at its first zero byte")
                       .arg(ByteCount(zero));
    file.bytes = {};
  }
  return file;
}

QString WriteFileWhole(const QString& path, std::string_view bytes) {
  try {
    FileReplacement replacement(QFile::encodeName(path).toStdString());
    if (const int error = WriteAll(replacement.descriptor(), bytes); error != 0) {
      return systemError(error);
    }
    replacement.commit();
    return {};
  } catch (const ReplaceError& error) {
    const auto asItIs = [](std::string_view name) { return std::string(name); };
    return QString::fromLocal8Bit(ReplaceErrorText(error, asItIs));
  }
}

}  // namespace zelvora
