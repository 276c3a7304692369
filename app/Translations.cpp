#include "app/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>

namespace zelvora {

QStringList TranslationFolders() {
  const QDir program(QCoreApplication::applicationDirPath());
  return {QDir::cleanPath(program.filePath(QStringLiteral(ZELVORA_INSTALLED_TRANSLATIONS))),
          program.filePath(QStringLiteral("translations"))};
}

Translations::Translations(const QStringList& languages, const QStringList& folders) {
  for (const QString& name : languages) {
    const QLocale language(name);
    if (language.language() == QLocale::English) return;
    for (const QString& folder : folders) {
      if (own_.load(language, QStringLiteral("zelvora"), QStringLiteral("_"), folder)) break;
    }
    if (own_.isEmpty()) continue;
    ownInstalled_ = QCoreApplication::installTranslator(&own_);
    language_ = own_.language();
    toolkitInstalled_ = toolkit_.load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                        QCoreApplication::installTranslator(&toolkit_);
    return;
  }
}

Translations::~Translations() {
  if (toolkitInstalled_) QCoreApplication::removeTranslator(&toolkit_);
  if (ownInstalled_) QCoreApplication::removeTranslator(&own_);
}

}  // namespace zelvora
