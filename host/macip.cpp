// The adapter address: enumerate, reset the chosen adapter, ask it for its status.

#include "host/MacIP.h"

#include <string_view>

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
    constexpr std::string_view digits = "0123456789ABCDEF";
    for (int k = 0; k < 6; ++k) {
      result.push_back(digits[status[k] >> 4]);
      result.push_back(digits[status[k] & 0x0F]);
    }
  }
  return result;
}

}  // namespace zelvora
