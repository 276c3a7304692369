#include "app/FileDialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "codecs/CodePage.h"
#include "codecs/TextCharset.h"

namespace zelvora {
namespace {

QString fromLatin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool sameCharset(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

// The character sets offered: UTF-8, the pane code page, EUC-KR and UTF-16, and the locale's,
// which is named where it is one of them and comes first where it is not.
void fillCharsets(QComboBox& choice, bool withGuess) {
  const std::string locale = LocaleCharset();
  std::vector<std::string> sets = {"UTF-8", std::string(PaneCodePage()), "EUC-KR", "UTF-16"};
  sets.erase(std::unique(sets.begin(), sets.end(), sameCharset), sets.end());
  if (withGuess) {
    choice.addItem(QCoreApplication::translate("zelvora::FileDialogs", "Detect: UTF-8 or %1")
                       .arg(fromLatin1(PaneCodePage())),
                   QString());
  }
  const bool listed = std::any_of(sets.begin(), sets.end(),
                                  [&](const std::string& set) { return sameCharset(set, locale); });
  if (!listed) sets.insert(sets.begin(), locale);
  for (const std::string& set : sets) {
    const QString name = fromLatin1(set);
    choice.addItem(
        sameCharset(set, locale)
            ? QCoreApplication::translate("zelvora::FileDialogs", "%1 (the locale's)").arg(name)
            : name,
        name);
  }
}

void selectCharset(QComboBox& choice, const std::string& charset) {
  for (int i = 0; i < choice.count(); ++i) {
    if (sameCharset(choice.itemData(i).toString().toStdString(), charset)) {
      choice.setCurrentIndex(i);
      return;
    }
  }
}

// A row of the toolkit's dialog below its file-type row: a label and a choice.
QComboBox* addRow(QFileDialog& dialog, const QString& label, const char* name) {
  auto* choice = new QComboBox(&dialog);
  choice->setObjectName(QLatin1String(name));
  auto* caption = new QLabel(label, &dialog);
  caption->setBuddy(choice);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    const int row = grid->rowCount();
    grid->addWidget(caption, row, 0);
    grid->addWidget(choice, row, 1);
  } else if (dialog.layout() != nullptr) {
    dialog.layout()->addWidget(caption);
    dialog.layout()->addWidget(choice);
  }
  return choice;
}

QStringList nameFilters() {
  return {QCoreApplication::translate("zelvora::FileDialogs", "Text files (*.txt)"),
          QCoreApplication::translate("zelvora::FileDialogs", "All files (*)")};
}

}  // namespace

std::optional<FileToOpen> AskFileToOpen(QWidget* owner, const QString& folder) {
  QFileDialog dialog(owner, QCoreApplication::translate("zelvora::FileDialogs", "Open File"),
                     folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(nameFilters());
  dialog.selectNameFilter(nameFilters().back());
  QComboBox* charset =
      addRow(dialog, QCoreApplication::translate("zelvora::FileDialogs", "&Character set:"),
             kCharsetChoice);
  fillCharsets(*charset, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FileToOpen{dialog.selectedFiles().front(),
                    charset->currentData().toString().toStdString()};
}

std::optional<FileToSave> AskFileToSave(QWidget* owner, const QString& suggested,
                                        const FileEncoding& proposed) {
  QFileDialog dialog(owner, QCoreApplication::translate("zelvora::FileDialogs", "Save As"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = nameFilters();
  dialog.setNameFilters(filters);
  const auto suffixFor = [&dialog, textFiles = filters.front()](const QString& filter) {
    dialog.setDefaultSuffix(filter == textFiles ? QStringLiteral("txt") : QString());
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suffixFor);
  dialog.selectNameFilter(filters.front());
  suffixFor(filters.front());
  dialog.selectFile(suggested);
  QComboBox* charset =
      addRow(dialog, QCoreApplication::translate("zelvora::FileDialogs", "&Character set:"),
             kCharsetChoice);
  fillCharsets(*charset, false);
  selectCharset(*charset, proposed.charset);
  QComboBox* breaks =
      addRow(dialog, QCoreApplication::translate("zelvora::FileDialogs", "&Line breaks:"),
             kLineBreakChoice);
  breaks->addItem(
      QCoreApplication::translate("zelvora::FileDialogs", "CR LF, as the panes hold them"),
      int(LineBreaks::crLf));
  breaks->addItem(QCoreApplication::translate("zelvora::FileDialogs", "LF"), int(LineBreaks::lf));
  breaks->setCurrentIndex(proposed.breaks == LineBreaks::lf ? 1 : 0);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FileToSave{
      dialog.selectedFiles().front(),
      {charset->currentData().toString().toStdString(), LineBreaks(breaks->currentData().toInt())}};
}

}  // namespace zelvora
