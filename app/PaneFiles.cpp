#include "app/PaneFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "files/EndingSignals.h"
#include "files/ReplaceFile.h"

#include "app/PaneBytes.h"
#include "codecs/CodePage.h"
#include "codecs/Progress.h"

namespace zelvora {
namespace {

// The file is read and written this much at a time, between progress reports.
constexpr std::size_t kBlock = std::size_t{4} << 20;
// The units in which the steps of an open or a save report their progress (Progress.h's parts).
constexpr std::size_t kProgressUnits = std::size_t{1} << 20;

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

namespace {

// Why a file of this kind and size cannot be opened in a pane, or an empty text.
QString refusalOfFile(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) {
    return QCoreApplication::translate("zelvora::PaneFiles", "it is a folder, not a file");
  }
  if (!S_ISREG(info.st_mode)) {
    return QCoreApplication::translate("zelvora::PaneFiles", "it is not a regular file");
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size > kLargestPaneFile) {
    return QCoreApplication::translate("zelvora::PaneFiles",
                                       "it holds %1 bytes, more than the 1 GiB a pane takes")
        .arg(ByteCount(size));
  }
  return {};
}

// Reads the file to its end into file.bytes, `size` bytes expected; a failure leaves its reason
// in file.refusal and no bytes. The size is the one the file had when it was opened: a file that
// grows meanwhile (or one of the system's files that tell no size) is read to its end, but never
// beyond the limit.
void readToEnd(int fd, std::size_t size, FileForPane& file) {
  file.bytes.resize(size);
  std::size_t have = 0;
  ProgressMeter meter(size);
  for (;;) {
    meter.at(have);
    if (have == file.bytes.size()) file.bytes.resize(have + 65536);
    const ssize_t got =
        ::read(fd, file.bytes.data() + have, std::min(file.bytes.size() - have, kBlock));
    if (got < 0) {
      if (errno == EINTR) continue;
      file.refusal = systemError(errno);
      file.bytes = {};
      return;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
    if (have > kLargestPaneFile) {
      file.refusal = QCoreApplication::translate(
          "zelvora::PaneFiles", "it grew beyond the 1 GiB a pane takes while it was read");
      file.bytes = {};
      return;
    }
  }
  file.bytes.resize(have);
}

}  // namespace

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
  file.refusal = refusalOfFile(info);
  if (!file.refusal.isEmpty()) return file;
  readToEnd(fd.get(), static_cast<std::size_t>(info.st_size), file);
  if (!file.refusal.isEmpty()) return file;
  if (const int error = fd.closeChecked(); error != 0) {
    file.refusal = systemError(error);
    file.bytes = {};
  }
  return file;
}

namespace {

// Why a text in the pane code page that holds a zero byte cannot be a pane's text, or empty.
QString zeroRefusal(std::string_view pane, bool fileBytes) {
  const std::size_t zero = pane.find('\0');
  if (zero == std::string_view::npos) return {};
  if (fileBytes) {
    return QCoreApplication::translate(
               "zelvora::PaneFiles",
               "it holds a zero byte at offset %1, and a pane's text ends at its first zero byte")
        .arg(ByteCount(zero));
  }
  const std::string_view before = pane.substr(0, zero);
  const std::size_t lineStart = before.rfind('\n') == before.npos ? 0 : before.rfind('\n') + 1;
  const auto line = 1 + std::count(before.begin(), before.end(), '\n');
  const auto column = 1 + CodePageToUtf16(before.substr(lineStart)).size();
  return QCoreApplication::translate(
             "zelvora::PaneFiles",
             "its text holds a zero character at line %1, column %2, and a pane's text ends at "
             "its first zero byte")
      .arg(line)
      .arg(column);
}

std::string upper(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

QString fromLatin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

OpenedFile OpenFileForPane(const QString& path, const std::string& charset) {
  OpenedFile opened;
  FileForPane file = [&] {
    const ProgressPart part(0, 2, kProgressUnits);
    return ReadFileForPane(path);
  }();
  if (!file.refusal.isEmpty()) {
    opened.refusal = file.refusal;
    return opened;
  }
  std::string& pane = opened.bytes;
  {
    const ProgressPart part(1, 2, kProgressUnits);
    opened.encoding.charset = charset;
    if (charset.empty()) {
      const ProgressPart guessing(0, 2, kProgressUnits);
      opened.encoding.charset = GuessCharset(file.bytes);
    }
    const std::optional<TextCharset> set = TextCharset::Open(opened.encoding.charset);
    if (!set) {
      opened.refusal =
          QCoreApplication::translate("zelvora::PaneFiles", "the character set %1 is not known")
              .arg(fromLatin1(opened.encoding.charset));
      return opened;
    }
    if (set->isPaneCodePage()) {
      // The file's bytes as they are, bytes that are no character too, as a command's result.
      opened.refusal = zeroRefusal(file.bytes, true);
      opened.encoding.breaks = LineBreaksOf(file.bytes);
      pane = std::move(file.bytes);
    } else {
      std::string_view text = file.bytes;
      if (upper(set->name()) == "UTF-8" && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
      const ProgressPart converting(1, 2, kProgressUnits);
      pane = set->toPane(text, &opened.encoding.breaks, &opened.replaced);
      std::string().swap(file.bytes);
      opened.refusal = zeroRefusal(pane, false);
    }
  }
  if (!opened.refusal.isEmpty()) std::string().swap(pane);
  return opened;
}

FileWrite WriteFileWhole(const QString& path, std::string_view bytes) {
  FileWrite written;
  // A signal that ends the program meanwhile removes a new file that has a name.
  CatchEndingSignals();
  try {
    FileReplacement replacement(QFile::encodeName(path).toStdString(), SpecialFiles::refused);
    // A block at a time, with progress between blocks: a Cancelled from the listener leaves the
    // replacement uncommitted, so the new file goes and the old one stays as it was.
    ProgressMeter meter(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
      const std::string_view block = bytes.substr(at, kBlock);
      if (const int error = WriteAll(replacement.descriptor(), block); error != 0) {
        written.failure = systemError(error);
        return written;
      }
      meter.at(at + block.size());
    }
    // The last moment the write can be cancelled.
    meter.finish();
    replacement.commit();
    QStringList lost;
    for (const LostAttribute& attribute : replacement.lostAttributes()) {
      lost << QString::fromLocal8Bit(attribute.name) + QStringLiteral(" (") +
                  systemError(attribute.error) + QLatin1Char(')');
    }
    if (!lost.isEmpty()) {
      written.note = QCoreApplication::translate(
                         "zelvora::PaneFiles",
                         "%1 was saved without these extended attributes of the file it "
                         "replaced: %2.")
                         .arg(QFileInfo(path).absoluteFilePath(), lost.join(QStringLiteral(", ")));
    }
  } catch (const ReplaceError& error) {
    if (error.kind() == ReplaceError::Kind::notRegular) {
      written.failure =
          QCoreApplication::translate("zelvora::PaneFiles", "it is not a regular file");
    } else {
      const auto asItIs = [](std::string_view name) { return std::string(name); };
      written.failure = QString::fromLocal8Bit(ReplaceErrorText(error, asItIs));
    }
  }
  return written;
}

namespace {

QString unwritableText(const UnwritableCharacter& at, const std::string& charset) {
  if (at.byte) {
    return QCoreApplication::translate(
               "zelvora::PaneFiles",
               "line %1, column %2 holds the byte 0x%3, which is no character of %4 (only %4 "
               "saves it as it is)")
        .arg(at.line)
        .arg(at.column)
        .arg(static_cast<unsigned>(at.character), 2, 16, QLatin1Char('0'))
        .arg(QString::fromLatin1(PaneCodePage().data(),
                                 static_cast<qsizetype>(PaneCodePage().size())));
  }
  const char32_t character = at.character;
  return QCoreApplication::translate("zelvora::PaneFiles",
                                     "%1 has no \"%2\" (U+%3), at line %4, column %5")
      .arg(fromLatin1(charset), QString::fromUcs4(&character, 1))
      .arg(static_cast<unsigned>(at.character), 4, 16, QLatin1Char('0'))
      .arg(at.line)
      .arg(at.column);
}

}  // namespace

FileWrite SavePaneToFile(const QString& path, const TextPane& pane, const FileEncoding& encoding) {
  const std::optional<TextCharset> set = TextCharset::Open(encoding.charset);
  if (!set)
    return {QCoreApplication::translate("zelvora::PaneFiles", "the character set %1 is not known")
                .arg(fromLatin1(encoding.charset))};
  std::string bytes = [&] {
    const ProgressPart part(0, 3, kProgressUnits);
    return ReadPane(pane);
  }();
  TextInCharset text = [&] {
    const ProgressPart part(1, 3, kProgressUnits);
    return set->fromPaneExactly(std::move(bytes), encoding.breaks);
  }();
  if (text.unwritable) return {unwritableText(*text.unwritable, set->name())};
  const ProgressPart part(2, 3, kProgressUnits);
  return WriteFileWhole(path, text.bytes);
}

}  // namespace zelvora
