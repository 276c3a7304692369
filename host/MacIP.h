#pragma once

// The hardware address of a network adapter.

#include <string>

#include "host/AdapterStatus.h"

namespace zelvora {

// The hardware address of the adapter at position `index` of the service's list (0 = the
// first), as 12 upper-case hex digits, or "" when the status query fails. A failed enumeration
// or reset goes unnoticed (adapter number 0 is then asked); a status answer of 0x06 (incomplete)
// counts as success. An index outside 0-254 names no entry of the list and gives "".
std::string GetMacAddress(int index, AdapterStatusService& service = SystemAdapterStatus());

}  // namespace zelvora
