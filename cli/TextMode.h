#pragma once

// --text: standard input and output as text in a character set of the user's, converted as
// pasting into the window and copying out of it convert the panes' text.

#include <optional>
#include <string>
#include <string_view>

namespace zelvora::cli {

class TextCharset {
 public:
  // The character set as iconv names it, or nullopt when iconv converts no such set both ways.
  static std::optional<TextCharset> Open(const std::string& name);

  // Pasting: the text's characters in the pane code page (a character it lacks becomes "?", as
  // does a byte that is no character of the set), each line break (CR LF, a lone CR, a lone LF)
  // one pane line break, read back as CR LF.
  std::string toPane(std::string_view text) const;
  // Copying the pane: the bytes up to the first zero byte, each pane line break (CR LF, a lone
  // CR, a lone LF) as LF, in the set (a character it lacks becomes "?").
  std::string fromPane(std::string_view bytes) const;

  const std::string& name() const { return name_; }

 private:
  explicit TextCharset(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG); UTF-8 in the C and POSIX
// locales and where the locale is not installed.
std::string LocaleCharset();

}  // namespace zelvora::cli
