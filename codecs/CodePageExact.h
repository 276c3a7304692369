#pragma once

// The exact steps of the code-page layer (internal to the codecs library and its tests): every
// run of non-ASCII characters through iconv whole, and a run iconv refuses anywhere again one
// character at a time. The routines of CodePage.h give what these give, faster.

#include <string>
#include <string_view>

namespace zelvora::codepage {

std::u16string ExactCodePageToUtf16(std::string_view text);
std::string ExactUtf16ToCodePage(std::u16string_view units);

}  // namespace zelvora::codepage
