// URL percent-encoding of bytes.

#include "codecs/ConvBaseX.h"
#include "codecs/url_kernels.h"

namespace zelvora {

std::string URLEncode(std::string_view text) {
  std::string result;
  result.reserve(url::EncodedLength(text));
  url::AppendEncoded(result, text);
  return result;
}

std::string URLDecode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  url::AppendDecoded(result, text);
  return result;
}

}  // namespace zelvora
