// The hexadecimal text form of bytes, on the hex kernels.

#include "codecs/HexText.h"

#include "codecs/HexKernels.h"
#include "codecs/Progress.h"

namespace zelvora {

std::string BytesToHex(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  ProgressMeter meter(bytes.size());
  meter.blocks(bytes.size(), 1, [&](std::size_t from, std::size_t to) {
    hex::AppendHexDigits(text, bytes.substr(from, to - from));
  });
  meter.finish();
  return text;
}

// The kernel takes the pairs up to the first that is no hexadecimal number; the exact steps
// raise the error for it.
std::string HexToBytes(std::string_view text) {
  const std::size_t count = text.size() / 2 * 2;
  std::string bytes;
  bytes.reserve(count / 2);
  ProgressMeter meter(text.size());
  std::size_t pairs = 0;
  meter.blocks(count, 2, [&](std::size_t from, std::size_t to) {
    if (2 * pairs == from) pairs += hex::AppendHexBytes(bytes, text.substr(from, to - from));
  });
  if (2 * pairs < count) bytes += hex::ExactHexToBytes(text.substr(2 * pairs));
  meter.finish();
  return bytes;
}

}  // namespace zelvora
