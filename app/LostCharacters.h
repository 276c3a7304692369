#pragma once

// A file whose characters the pane code page lacks in part: the pane shows each as "?", so the
// window says how many and where the first stands once the pane has taken the file, and Save
// As... proposes a file beside it instead of that one, which the pane's text would overwrite.

#include <QString>

#include "codecs/TextCharset.h"

namespace zelvora {

// What the window tells the user of the file `name` opened with these replacements.
QString LostCharactersNotice(const QString& name, const Replacements& replaced);

// `fileName` in `folder` (empty: the working folder) when no file there has that name, else the
// first free one of "stem (2).suffix", "stem (3).suffix" ...
QString FreeFileName(const QString& folder, const QString& fileName);

}  // namespace zelvora
