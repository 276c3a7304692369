#include "app/FailureWords.h"

#include <QCoreApplication>

#include "app/PaneFiles.h"
#include "codecs/CodePage.h"

namespace zelvora {
namespace {

QString outOfMemoryWords(const OutOfMemory& failure) {
  switch (failure.phase) {
    case OutOfMemory::Phase::reading:
      return QCoreApplication::translate("zelvora::FailureWords",
                                         "Not enough memory to read the text of the source pane.");
    case OutOfMemory::Phase::transforming:
      return QCoreApplication::translate(
                 "zelvora::FailureWords",
                 "Not enough memory for this command on a text of %1 bytes.")
          .arg(ByteCount(failure.bytes));
    case OutOfMemory::Phase::writing:
      break;
  }
  return QCoreApplication::translate("zelvora::FailureWords",
                                     "Not enough memory to show a result of %1 bytes.")
      .arg(ByteCount(failure.bytes));
}

QString utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString FailureWords(const Failure& failure) {
  if (const auto* memory = std::get_if<OutOfMemory>(&failure)) return outOfMemoryWords(*memory);
  if (const auto* refusal = std::get_if<Refusal>(&failure)) return utf8(refusal->message);
  if (const auto* error = std::get_if<RoutineError>(&failure)) {
    return QString::fromStdU16String(CodePageToUtf16(ErrorBoxText(error->message)));
  }
  if (const auto* io = std::get_if<IoFailure>(&failure)) return utf8(io->reason);
  return {};
}

}  // namespace zelvora
