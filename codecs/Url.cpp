// URL percent-encoding of bytes.

#include <algorithm>

#include "codecs/ConvBaseX.h"
#include "codecs/Progress.h"
#include "codecs/UrlKernels.h"

namespace zelvora {

std::string URLEncode(std::string_view text) {
  std::string result;
  result.reserve(url::EncodedLength(text));
  ProgressMeter meter(text.size());
  meter.blocks(text.size(), 1, [&](std::size_t from, std::size_t to) {
    url::AppendEncoded(result, text.substr(from, to - from));
  });
  meter.finish();
  return result;
}

std::string URLDecode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  ProgressMeter meter(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    i = url::AppendDecoded(result, text, i, std::min(text.size(), i + kProgressBlock));
    meter.at(i);
  }
  meter.finish();
  return result;
}

}  // namespace zelvora
