// The adapter address routine over a fake adapter-status service, and over the system's.

#include "host/MacIP.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zelvora {
namespace {

// Answers from fixed values and records every request.
class FakeService final : public AdapterStatusService {
 public:
  std::vector<unsigned char> adapters = {3};  // the enumeration's adapter numbers
  unsigned char enumerateCode = kReturnGood;
  bool enumerateFills = true;
  unsigned char resetCode = kReturnGood;
  unsigned char statusCode = kReturnGood;
  std::array<unsigned char, 6> address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::vector<std::string> requests;

  unsigned char enumerate(AdapterList& list) override {
    requests.push_back("enumerate");
    if (enumerateFills) {
      list[0] = static_cast<unsigned char>(adapters.size());
      std::copy(adapters.begin(), adapters.end(), list.begin() + 1);
    }
    return enumerateCode;
  }
  unsigned char reset(unsigned char adapter) override {
    requests.push_back("reset " + std::to_string(adapter));
    return resetCode;
  }
  unsigned char queryStatus(unsigned char adapter, AdapterStatus& status) override {
    requests.push_back("status " + std::to_string(adapter));
    for (unsigned char& b : status) b = 0xEE;  // the part after the address is never read
    std::copy(address.begin(), address.end(), status.begin());
    return statusCode;
  }
};

TEST(MacAddress, AskedInTheOrderEnumerateResetStatus) {
  FakeService service;
  EXPECT_EQ(GetMacAddress(0, service), "001A2B3C4D5E");
  EXPECT_EQ(service.requests, (std::vector<std::string>{"enumerate", "reset 3", "status 3"}));
}

// What the status query answers decides the result alone.
TEST(MacAddress, ReturnCodes) {
  struct Case {
    const char* name;
    unsigned char enumerateCode, resetCode, statusCode;
    std::string expected;
  };
  const Case cases[] = {
      {"good", kReturnGood, kReturnGood, kReturnGood, "001A2B3C4D5E"},
      {"incomplete answer still holds the address", kReturnGood, kReturnGood, kReturnIncomplete,
       "001A2B3C4D5E"},
      {"failed status query", kReturnGood, kReturnGood, kReturnInvalidAdapter, ""},
      {"other failure code", kReturnGood, kReturnGood, 0xFB, ""},
      {"code 0x01", kReturnGood, kReturnGood, 0x01, ""},
      {"failed enumeration goes unnoticed", 0xFB, kReturnGood, kReturnGood, "001A2B3C4D5E"},
      {"failed reset goes unnoticed", kReturnGood, 0xFB, kReturnGood, "001A2B3C4D5E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    service.enumerateCode = c.enumerateCode;
    service.resetCode = c.resetCode;
    service.statusCode = c.statusCode;
    EXPECT_EQ(GetMacAddress(0, service), c.expected);
  }
}

TEST(MacAddress, AnEnumerationThatFillsNothingLeavesAdapterNumberZero) {
  FakeService service;
  service.enumerateCode = 0xFB;
  service.enumerateFills = false;
  EXPECT_EQ(GetMacAddress(0, service), "001A2B3C4D5E");
  EXPECT_EQ(service.requests, (std::vector<std::string>{"enumerate", "reset 0", "status 0"}));
}

TEST(MacAddress, TheIndexPicksTheEntryOfTheEnumeration) {
  FakeService service;
  service.adapters = {5, 2, 9};
  GetMacAddress(0, service);
  GetMacAddress(2, service);
  GetMacAddress(3, service);  // past the count: the cleared entry, adapter 0
  EXPECT_EQ(service.requests,
            (std::vector<std::string>{"enumerate", "reset 5", "status 5", "enumerate", "reset 9",
                                      "status 9", "enumerate", "reset 0", "status 0"}));
}

TEST(MacAddress, AnIndexOutsideTheListAsksNothing) {
  for (const int index : {-1, 255, 1000}) {
    SCOPED_TRACE(index);
    FakeService service;
    EXPECT_EQ(GetMacAddress(index, service), "");
    EXPECT_TRUE(service.requests.empty());
  }
  FakeService service;
  service.adapters = std::vector<unsigned char>(255, 7);
  EXPECT_EQ(GetMacAddress(254, service), "001A2B3C4D5E") << "the last entry of the list";
}

TEST(MacAddress, EveryByteAsTwoUpperCaseDigits) {
  struct Case {
    std::array<unsigned char, 6> address;
    std::string expected;
  };
  const Case cases[] = {
      {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "001A2B3C4D5E"},
      {{0xFF, 0xFE, 0x0F, 0xF0, 0x01, 0xAB}, "FFFE0FF001AB"},
      {{0, 0, 0, 0, 0, 0}, "000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    FakeService service;
    service.address = c.address;
    EXPECT_EQ(GetMacAddress(0, service), c.expected);
  }
}

// Which interfaces are adapters, and in what order the service numbers them: device-backed first,
// then the others that are up, then the rest, each by interface index. The interfaces are those of
// a machine like the one the tests run on (a virtio eth0 beside ifb interfaces that are down) and
// the other kinds a machine may list.
TEST(AdapterOrder, DevicesThenUpThenTheRestEachByIndex) {
  using Mac = std::vector<unsigned char>;
  const Mac zero = {0, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<NetworkInterface> interfaces;
    std::vector<std::string> expected;  // names in the service's order
  };
  const Case cases[] = {
      {"a device after virtual interfaces that are down",
       {{"lo", 1, zero, true, true, false},
        {"ifb0", 2, {0x4E, 0x43, 0xA8, 0x20, 0x56, 0x86}, false, false, false},
        {"ifb1", 3, {0x16, 0x9C, 0x60, 0x46, 0xFF, 0xCB}, false, false, false},
        {"eth0", 4, {0x02, 0xFC, 0, 0, 0, 1}, false, true, true}},
       {"eth0", "ifb0", "ifb1"}},
      {"devices by index, whether up or down",
       {{"wlan0", 7, {2, 0, 0, 0, 0, 7}, false, false, true},
        {"eth1", 3, {2, 0, 0, 0, 0, 3}, false, true, true}},
       {"eth1", "wlan0"}},
      {"virtual interfaces that are up before those that are down",
       {{"dummy0", 5, {2, 0, 0, 0, 0, 5}, false, false, false},
        {"br0", 9, {2, 0, 0, 0, 0, 9}, false, true, false},
        {"veth1", 6, {2, 0, 0, 0, 0, 6}, false, true, false}},
       {"veth1", "br0", "dummy0"}},
      {"never loopback, an all-zero address or one of another length",
       {{"lo", 1, zero, true, true, false},
        {"lo2", 2, {2, 0, 0, 0, 0, 2}, true, true, false},
        {"tun0", 3, {}, false, true, false},
        {"sit0", 4, {0, 0, 0, 0}, false, true, false},
        {"ib0", 5, Mac(20, 0x11), false, true, true},
        {"eth0", 6, zero, false, true, true}},
       {}},
      {"an interface listed twice counts once",
       {{"eth0", 2, {2, 0, 0, 0, 0, 2}, false, true, true},
        {"eth0", 2, {2, 0, 0, 0, 0, 2}, false, true, true}},
       {"eth0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    for (const NetworkInterface& adapter : OrderAdapters(c.interfaces))
      names.push_back(adapter.name);
    EXPECT_EQ(names, c.expected);
  }
}

// The service numbers the ordered adapters from 0 and answers the address of the one asked.
TEST(AdapterOrder, TheServiceAnswersTheOrderedAdapters) {
  std::vector<NetworkInterface> interfaces = {
      {"ifb0", 2, {0x4E, 0x43, 0xA8, 0x20, 0x56, 0x86}, false, false, false},
      {"eth0", 4, {0x02, 0xFC, 0, 0, 0, 1}, false, true, true}};
  const auto service = MakeInterfaceListService([&] { return interfaces; });
  EXPECT_EQ(GetMacAddress(0, *service), "02FC00000001");
  EXPECT_EQ(GetMacAddress(1, *service), "4E43A8205686");
  EXPECT_EQ(GetMacAddress(2, *service), "02FC00000001") << "past the count: adapter number 0";
  AdapterList list{};
  EXPECT_EQ(service->enumerate(list), kReturnGood);
  EXPECT_EQ(list[0], 2);
  AdapterStatus status{};
  EXPECT_EQ(service->queryStatus(2, status), kReturnInvalidAdapter);
  interfaces.clear();  // asked afresh on every request
  EXPECT_EQ(GetMacAddress(0, *service), "");
}

// On whatever machine runs the tests: the same answer on every call, of the written form.
TEST(MacAddress, TheSystemServiceReportsTheSameAdapterEveryTime) {
  const std::string first = GetMacAddress(0);
  EXPECT_EQ(GetMacAddress(0), first);
  if (!first.empty()) {
    EXPECT_EQ(first.size(), 12u);
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(first, "000000000000");
  }
  AdapterList list{};
  EXPECT_EQ(SystemAdapterStatus().enumerate(list), kReturnGood);
  EXPECT_EQ(list[0] > 0, !first.empty()) << "an address exactly when there are adapters";
  AdapterStatus status{};
  EXPECT_EQ(SystemAdapterStatus().queryStatus(255, status), kReturnInvalidAdapter)
      << "no machine here has 256 adapters";
}

}  // namespace
}  // namespace zelvora
