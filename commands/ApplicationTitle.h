#pragma once

// The application title, which captions every message dialog and error box.

#include <string>
#include <string_view>

namespace zelvora {

// The program file's name without its directory, cut before its first ".", with every byte after
// the first turned to lower case ("/usr/bin/ZELVORA.bin" gives "Zelvora"). The first byte keeps
// its case; only ASCII letters change, so a UTF-8 name keeps its other characters as they are.
std::string ApplicationTitle(std::string_view programPath);

}  // namespace zelvora
