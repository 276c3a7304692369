#pragma once

// zelvora-cli's own texts in the user's language: the help, the usage errors, the hints and the
// warnings are looked up in the catalogue "zelvora-cli" (gettext; cli/po/ holds the
// translations). The command table's messages and captions are the system's own and are shown
// as they stand in every language.
//
// A text to translate is written in English in a call of Tr (looked up where it is said) or of
// TrMark (a text kept in a table, looked up with Tr where it is shown); the catalogue's template
// is made from those calls. A word filled into a text is written %1, %2, ... in it.

#include <initializer_list>
#include <string>
#include <string_view>

namespace zelvora::cli {

// Takes the language of messages from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and
// finds the catalogue where the program is installed, or in the build tree beside the program.
// The texts come out in UTF-8 whatever the locale's character set, as the names in messages do.
void StartTranslations();

// The text in the user's language; the English as it stands where the catalogue has none.
const char* Tr(const char* english);

// The same text, only marked for the catalogue.
constexpr const char* TrMark(const char* english) {
  return english;
}

// The text with each %1 to %9 in it replaced by the word of that number.
std::string Fill(std::string_view text, std::initializer_list<std::string_view> words);

}  // namespace zelvora::cli
