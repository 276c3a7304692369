// The adapter-status service answered from the system's interface list.

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/AdapterStatus.h"

namespace zelvora {
namespace {

bool isAdapter(const NetworkInterface& interface) {
  const auto& address = interface.hardwareAddress;
  return !interface.loopback && address.size() == 6 &&
         std::any_of(address.begin(), address.end(), [](unsigned char b) { return b != 0; });
}

int group(const NetworkInterface& interface) {
  if (interface.backedByDevice) return 0;
  return interface.up ? 1 : 2;
}

class InterfaceListService final : public AdapterStatusService {
 public:
  explicit InterfaceListService(std::function<std::vector<NetworkInterface>()> listInterfaces)
      : listInterfaces_(std::move(listInterfaces)) {}

  unsigned char enumerate(AdapterList& list) override {
    const std::size_t count = std::min<std::size_t>(adapters().size(), list.size() - 1);
    list[0] = static_cast<unsigned char>(count);
    for (std::size_t k = 0; k < count; ++k) list[1 + k] = static_cast<unsigned char>(k);
    return kReturnGood;
  }

  unsigned char reset(unsigned char adapter) override {
    return adapter < adapters().size() ? kReturnGood : kReturnInvalidAdapter;
  }

  unsigned char queryStatus(unsigned char adapter, AdapterStatus& status) override {
    const std::vector<NetworkInterface> list = adapters();
    if (adapter >= list.size()) return kReturnInvalidAdapter;
    std::copy(list[adapter].hardwareAddress.begin(), list[adapter].hardwareAddress.end(),
              status.begin());
    return kReturnGood;
  }

 private:
  std::vector<NetworkInterface> adapters() const { return OrderAdapters(listInterfaces_()); }

  std::function<std::vector<NetworkInterface>()> listInterfaces_;
};

}  // namespace

std::vector<NetworkInterface> OrderAdapters(std::vector<NetworkInterface> interfaces) {
  std::erase_if(interfaces, [](const NetworkInterface& i) { return !isAdapter(i); });
  std::sort(interfaces.begin(), interfaces.end(),
            [](const NetworkInterface& a, const NetworkInterface& b) {
              return std::pair(group(a), a.index) < std::pair(group(b), b.index);
            });
  // One entry per interface; drop a repeat should the system ever list one twice.
  interfaces.erase(std::unique(interfaces.begin(), interfaces.end(),
                               [](const NetworkInterface& a, const NetworkInterface& b) {
                                 return a.index == b.index;
                               }),
                   interfaces.end());
  return interfaces;
}

std::vector<NetworkInterface> SystemInterfaces() {
  std::vector<NetworkInterface> interfaces;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return interfaces;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    NetworkInterface interface;
    interface.name = entry->ifa_name;
    interface.index = link->sll_ifindex;
    const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
    interface.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
    interface.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    interface.up = (entry->ifa_flags & IFF_UP) != 0;
    // The kernel names an interface without "/", so the name is one path component.
    struct stat device {};
    interface.backedByDevice =
        stat(("/sys/class/net/" + interface.name + "/device").c_str(), &device) == 0;
    interfaces.push_back(std::move(interface));
  }
  freeifaddrs(list);
  return interfaces;
}

std::unique_ptr<AdapterStatusService> MakeInterfaceListService(
    std::function<std::vector<NetworkInterface>()> listInterfaces) {
  return std::make_unique<InterfaceListService>(std::move(listInterfaces));
}

AdapterStatusService& SystemAdapterStatus() {
  static const std::unique_ptr<AdapterStatusService> service =
      MakeInterfaceListService(SystemInterfaces);
  return *service;
}

}  // namespace zelvora
