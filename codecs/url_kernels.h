#pragma once

// The kernels of URL percent-encoding both ways (internal to the codecs library, its tests and
// the benchmark; family url of codecs/kernels.h). The portable kernel is the exact step-by-step
// coding the others are tested against.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::url {

// The length of URLEncode(text), and the appending of it.
std::size_t EncodedLength(std::string_view text);
void AppendEncoded(std::string& out, std::string_view text);

// Appends URLDecode(text).
void AppendDecoded(std::string& out, std::string_view text);

}  // namespace zelvora::url
