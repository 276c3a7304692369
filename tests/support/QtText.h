#pragma once

// Texts of the command table and of the panes as the window's widgets hold them.

#include <QString>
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

}  // namespace zelvora
