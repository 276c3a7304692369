#pragma once

// Texts of the command table and of the panes as the window's widgets hold them.

#include <QString>
#include <string>
#include <string_view>

#include "codecs/CodePage.h"

namespace zelvora {

// A UTF-8 text of the command table (a message, a caption, a last-job text).
inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Bytes of the pane code page (an error box's text, a pane's text).
inline QString FromCodePage(std::string_view bytes) {
  return QString::fromStdU16String(CodePageToUtf16(bytes));
}

// How a pane shows written bytes and reads them back: up to the first zero byte, with CR LF, a
// lone CR and a lone LF each one line break, read back as CR LF.
inline std::string AsPaneShowsIt(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::string shown;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      shown += "\r\n";
    } else {
      shown += bytes[i];
    }
  }
  return shown;
}

}  // namespace zelvora
