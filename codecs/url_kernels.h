#pragma once

// The kernels of URL percent-decoding (internal to the codecs library, its tests and the
// benchmark; family url of codecs/kernels.h). The portable kernel is the exact step-by-step
// decoding the others are tested against.

#include <string>
#include <string_view>

namespace zelvora::url {

// Appends URLDecode(text).
void AppendDecoded(std::string& out, std::string_view text);

}  // namespace zelvora::url
