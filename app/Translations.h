#pragma once

// The window's texts in the user's language. The program's own texts are written in English
// and translated in app/translations/zelvora_<language>.ts (built into .qm files); the toolkit's
// own texts (its dialogs, the panes' standard menu items) come from its translations. The
// captions and messages of the window's layout and of the commands are not translated: they
// stay as they are in every language.

#include <QString>
#include <QStringList>
#include <QTranslator>

namespace zelvora {

// The folders where the program's .qm files are looked for, first to last: the installed
// share/zelvora/translations, found from the program's own folder, then translations/ beside the
// program (the build tree).
QStringList TranslationFolders();

// Installs the translations for the first of `languages` (as QLocale::uiLanguages() lists them,
// "ko-KR", "en-US", ...) that is English or has a translation of the program's texts in one of
// `folders`, and the toolkit's translations for that language, for as long as it lives. English
// is the texts' own language: when it comes first, nothing is installed.
class Translations {
 public:
  Translations(const QStringList& languages, const QStringList& folders);
  ~Translations();
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

  // The language installed ("ko"), empty when the texts stay English.
  QString language() const { return language_; }
  // True when the toolkit's translations for that language were found and installed too.
  bool toolkitTranslated() const { return toolkitInstalled_; }

 private:
  QTranslator own_;
  QTranslator toolkit_;
  QString language_;
  bool ownInstalled_ = false;
  bool toolkitInstalled_ = false;
};

}  // namespace zelvora
