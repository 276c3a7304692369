// The adapter address: enumerate, reset the chosen adapter, ask it for its status.

#include "host/MacIP.h"

#include <string_view>

#include "codecs/HexText.h"

namespace zelvora {

std::string GetMacAddress(int index, AdapterStatusService& service) {
  std::string result;
  AdapterList list{};
  if (index < 0 || index >= static_cast<int>(list.size()) - 1) return result;

  service.enumerate(list);  // a failure leaves the entry 0: adapter number 0 is used
  const unsigned char adapter = list[1 + index];
  service.reset(adapter);  // its return code is not examined

  AdapterStatus status{};
  const unsigned char code = service.queryStatus(adapter, status);
  if (code == kReturnGood || code == kReturnIncomplete) {
    // The first six bytes are the hardware address: twelve upper-case digits.
    result = BytesToHex(std::string_view(reinterpret_cast<const char*>(status.data()), 6));
  }
  return result;
}

}  // namespace zelvora
