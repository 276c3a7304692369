#pragma once

// The kernels of URL percent-encoding both ways (internal to the codecs library, its tests and
// the benchmark; family url of codecs/Kernels.h). The portable kernel is the exact step-by-step
// coding the others are tested against.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::url {

// The length of URLEncode(text), and the appending of it.
std::size_t EncodedLength(std::string_view text);
void AppendEncoded(std::string& out, std::string_view text);

// Appends the decoding of the positions of text that start in [from, until) (a position is a
// byte, or a "%" and the two after it) and returns where the next one starts: from 0 to
// text.size() in any steps, URLDecode(text).
std::size_t AppendDecoded(std::string& out, std::string_view text, std::size_t from,
                          std::size_t until);

}  // namespace zelvora::url
