// TForm1's word on a result that a pane shows only in part: a pane's text ends at its first zero
// byte, so a result with one (a picture decoded from its Base64) is cut there. The window says
// where, and saves the whole result to a file when the user asks.

#include <QFileInfo>
#include <new>

#include "app/CommandWait.h"
#include "app/Main.h"
#include "app/PaneFiles.h"
#include "app/common/Dialogs.h"
#include "codecs/Progress.h"

namespace zelvora {

void TForm1::offerWholeResult() {
  if (!cutResult_) return;
  const CutResult cut = std::move(*cutResult_);
  cutResult_.reset();
  const QString words =
      tr("The result of %1 holds a zero byte at byte %2 of its %3 bytes, and a pane's text ends "
         "at its first zero byte: the pane shows only the %4 bytes before it.\n\nSave the whole "
         "result to a file?")
          .arg(cut.caption, ByteCount(cut.zeroAt + 1), ByteCount(cut.bytes.size()),
               ByteCount(cut.zeroAt));
  if (!AskInMessageDialog(words, tr("&Save the Whole Result..."), tr("&Close"))) return;
  const std::optional<QString> path =
      askResultFile(tr("Save the whole result of %1").arg(cut.caption), QString(), cut.name);
  if (!path) return;
  writeFileTelling(QFileInfo(*path), tr("not enough memory"),
                   [&] { return WriteFileWhole(*path, cut.bytes); });
}

}  // namespace zelvora
