// The adapter-status service answered from the interface list of getifaddrs (AF_PACKET entries).

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/AdapterStatus.h"

namespace zelvora {
namespace {

struct Adapter {
  int interfaceIndex;
  std::array<unsigned char, 6> address;
};

// The adapters in interface-index order; empty when the interface list cannot be read.
std::vector<Adapter> listAdapters() {
  std::vector<Adapter> adapters;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return adapters;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    if (entry->ifa_flags & IFF_LOOPBACK) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_halen != 6) continue;
    Adapter adapter{link->sll_ifindex, {}};
    std::memcpy(adapter.address.data(), link->sll_addr, 6);
    if (std::all_of(adapter.address.begin(), adapter.address.end(),
                    [](unsigned char b) { return b == 0; })) {
      continue;
    }
    adapters.push_back(adapter);
  }
  freeifaddrs(list);
  std::sort(adapters.begin(), adapters.end(),
            [](const Adapter& a, const Adapter& b) { return a.interfaceIndex < b.interfaceIndex; });
  // One AF_PACKET entry per interface; drop a repeat should the system ever list one twice.
  adapters.erase(std::unique(adapters.begin(), adapters.end(),
                             [](const Adapter& a, const Adapter& b) {
                               return a.interfaceIndex == b.interfaceIndex;
                             }),
                 adapters.end());
  return adapters;
}

class InterfaceListService final : public AdapterStatusService {
 public:
  unsigned char enumerate(AdapterList& list) override {
    const std::size_t count = std::min<std::size_t>(listAdapters().size(), list.size() - 1);
    list[0] = static_cast<unsigned char>(count);
    for (std::size_t k = 0; k < count; ++k) list[1 + k] = static_cast<unsigned char>(k);
    return kReturnGood;
  }

  unsigned char reset(unsigned char adapter) override {
    return adapter < listAdapters().size() ? kReturnGood : kReturnInvalidAdapter;
  }

  unsigned char queryStatus(unsigned char adapter, AdapterStatus& status) override {
    const std::vector<Adapter> adapters = listAdapters();
    if (adapter >= adapters.size()) return kReturnInvalidAdapter;
    std::copy(adapters[adapter].address.begin(), adapters[adapter].address.end(), status.begin());
    return kReturnGood;
  }
};

}  // namespace

AdapterStatusService& SystemAdapterStatus() {
  static InterfaceListService service;
  return service;
}

}  // namespace zelvora
