#pragma once

// A small adapter-status service with the three requests the address routine makes: list the
// adapter numbers, reset one adapter, ask one adapter for its status. Each returns a one-byte
// return code.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelvora {

// Return codes that matter to the caller; any other value is a failure.
inline constexpr unsigned char kReturnGood = 0x00;
inline constexpr unsigned char kReturnIncomplete =
    0x06;  // answer cut to the buffer; its start is complete
inline constexpr unsigned char kReturnInvalidAdapter = 0x23;  // no adapter has this number

// Answer of the enumeration: byte 0 is the number of adapters, bytes 1 to 255 their adapter
// numbers in the service's order.
using AdapterList = std::array<unsigned char, 256>;
// Answer of the status query: bytes 0 to 5 are the adapter's hardware address.
using AdapterStatus = std::array<unsigned char, 60>;

class AdapterStatusService {
 public:
  virtual ~AdapterStatusService() = default;
  virtual unsigned char enumerate(AdapterList& list) = 0;
  virtual unsigned char reset(unsigned char adapter) = 0;
  // The status of the local adapter with this number.
  virtual unsigned char queryStatus(unsigned char adapter, AdapterStatus& status) = 0;
};

// One network interface as the system lists it.
struct NetworkInterface {
  std::string name;
  int index = 0;                               // the interface index
  std::vector<unsigned char> hardwareAddress;  // as long as the link layer's address
  bool loopback = false;
  bool up = false;              // administratively up
  bool backedByDevice = false;  // a device of the machine lies behind it (not a virtual one)
};

// The adapters among the interfaces, in the service's order: first those backed by a device, then
// the other interfaces that are up, then the rest, each group in interface-index order. Loopback
// interfaces and hardware addresses that are not six bytes or are all zero are no adapters.
std::vector<NetworkInterface> OrderAdapters(std::vector<NetworkInterface> interfaces);

// The system's interfaces (getifaddrs, and /sys/class/net/NAME/device for a device behind one);
// empty when the list cannot be read.
std::vector<NetworkInterface> SystemInterfaces();

// A service whose adapters are OrderAdapters of what `listInterfaces` answers, asked afresh on
// every request, numbered 0, 1, ... in that order, so a number names the same adapter on every
// call while the interfaces stay as they are.
std::unique_ptr<AdapterStatusService> MakeInterfaceListService(
    std::function<std::vector<NetworkInterface>()> listInterfaces);

// The service over SystemInterfaces.
AdapterStatusService& SystemAdapterStatus();

}  // namespace zelvora
