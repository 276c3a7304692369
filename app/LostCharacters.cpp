#include "app/LostCharacters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/PaneFiles.h"
#include "codecs/CodePage.h"

namespace zelvora {

QString LostCharactersNotice(const QString& name, const Replacements& replaced) {
  const std::string_view codePage = PaneCodePage();
  return QCoreApplication::translate(
             "zelvora::LostCharacters",
             "Characters of %1 that the pane's code page (%2) lacks show as \"?\" in the pane: %3 "
             "in all, the first at line %4, column %5. Save As... proposes another file, so that "
             "this one keeps them.")
      .arg(name, QString::fromLatin1(codePage.data(), static_cast<qsizetype>(codePage.size())),
           ByteCount(replaced.count))
      .arg(replaced.line)
      .arg(replaced.column);
}

QString FreeFileName(const QString& folder, const QString& fileName) {
  const QDir where(folder.isEmpty() ? QDir::currentPath() : folder);
  if (!QFileInfo::exists(where.filePath(fileName))) return fileName;
  const QFileInfo name(fileName);
  const QString stem = name.completeBaseName();
  const QString suffix = name.suffix().isEmpty() ? QString() : QLatin1Char('.') + name.suffix();
  for (int number = 2;; ++number) {
    const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(number).arg(suffix);
    if (!QFileInfo::exists(where.filePath(candidate))) return candidate;
  }
}

}  // namespace zelvora
