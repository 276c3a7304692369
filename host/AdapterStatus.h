#pragma once

// A small adapter-status service with the three requests the address routine makes: list the
// adapter numbers, reset one adapter, ask one adapter for its status. Each returns a one-byte
// return code.

#include <array>
#include <cstdint>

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

// The system's service. On Linux the adapters are the non-loopback interfaces with a 6-byte,
// non-zero hardware address, numbered 0, 1, ... in interface-index order, so a number names the
// same adapter on every call while the interfaces stay as they are.
AdapterStatusService& SystemAdapterStatus();

}  // namespace zelvora
