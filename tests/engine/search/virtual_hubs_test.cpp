// The virtual hubs' devices: which subnets are pinged, and how the ARP harvest joins the device
// table (by MAC, all or none at the capacity, one LINK file and one set of counts per hub). The
// ping and the harvest themselves are replaced by fakes that fill the harvest table; the lab test
// runs the real ones.

#include "engine/search/virtual_hubs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/link_record.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/ping_lists.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/search/search_phases.h"
#include "engine/store/device_classify.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::TempDir;

constexpr uint32_t kSearchTime = 800784550;

// What the fake ping and harvest saw and give back.
std::vector<std::pair<uint32_t, uint32_t>> pingedRanges;
std::vector<ArpHarvestEntry> nextHarvest;  // handed out to the hub whose key they carry

int FakeRangePing(uint32_t first, uint32_t end) {
  pingedRanges.emplace_back(first, end);
  return 0;
}

void FakeHarvest(uint32_t, uint32_t, int* count, uint16_t groupId, uint16_t switchNumber,
                 uint32_t key) {
  ArpHarvestTable.clear();
  for (ArpHarvestEntry entry : nextHarvest) {
    if (entry.switchKey != key) continue;
    entry.groupId = groupId;
    entry.switchNumber = switchNumber;
    ArpHarvestTable.push_back(entry);
  }
  *count = static_cast<int>(ArpHarvestTable.size());
}

ArpHarvestEntry Harvested(uint32_t addressHost, uint8_t macLast, uint32_t hubKey,
                          uint8_t answer = kIcmpAnswered) {
  ArpHarvestEntry entry{};
  entry.addressHost = addressHost;
  entry.addressNet = __builtin_bswap32(addressHost);
  entry.switchKey = hubKey;
  entry.one = 1;
  entry.answer = answer;
  const uint8_t mac[6] = {0x02, 0x00, 0x00, 0x00, uint8_t((hubKey >> 8) & 0xFF), macLast};
  std::memcpy(entry.mac, mac, 6);
  return entry;
}

class VirtualHubsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { DeviceTableAllocate(); }
  static void TearDownTestSuite() { DeviceTableFree(); }
  void SetUp() override {
    ::mkdir(dir.File("Devs").c_str(), 0770);
    Folders.devs = platform::Utf8ToUtf16(dir.File("Devs"));
    SearchPhaseTable.icmpRangePing = FakeRangePing;
    SearchPhaseTable.arpHarvest = FakeHarvest;
    pingedRanges.clear();
    nextHarvest.clear();
    SwitchTable = {};
    SwitchCount = 0;
    DeviceCount = 0;
    SearchAbort = 0;
    VirtualHubHarvestReset();
  }
  void TearDown() override {
    SearchPhaseTable = SearchPhaseDefaults();
    Folders = EngineFolders{};
    SwitchCount = 0;
    DeviceCount = 0;
    SearchAbort = 0;
  }
  // A hub at 198.18.<third>.2 with the given prefix length.
  static SwitchEntry& HubAdd(uint8_t third, int prefix, bool isVirtual, uint16_t number) {
    SwitchEntry& hub = SwitchTable[static_cast<size_t>(SwitchCount++)];
    const uint8_t address[4] = {198, 18, third, 2};
    std::memcpy(hub.address, address, 4);
    const uint32_t mask = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
    const uint8_t maskBytes[4] = {uint8_t(mask >> 24), uint8_t(mask >> 16), uint8_t(mask >> 8),
                                  uint8_t(mask)};
    std::memcpy(hub.mask, maskBytes, 4);
    hub.key = 0xC6120002u | (uint32_t{third} << 8);
    hub.isVirtual = isVirtual ? 1 : 0;
    hub.groupId = 3;
    hub.switchNumber = number;
    return hub;
  }
  std::string LinkFile(uint32_t key) const {
    char name[32];
    std::snprintf(name, sizeof name, "Devs/%08X.SW.LINK", key);
    return ReadWholeFile(dir.File(name));
  }

  TempDir dir;
};

TEST_F(VirtualHubsTest, OnlySubnetsBelowTwoThousandAddressesArePinged) {
  const struct {
    int prefix;
    bool pinged;
    uint32_t first, end;
  } cases[] = {
      {22, true, 0xC6120401, 0xC61207FF},  // 1,022 addresses between
      {21, false, 0, 0},                   // 2,046
      {24, true, 0xC6120401, 0xC61204FF},
      {30, true, 0xC6120401, 0xC6120403},
      {31, false, 0, 0},
      {32, false, 0, 0},
      {0, false, 0, 0},  // no mask registered
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("/" + std::to_string(c.prefix));
    SetUp();
    HubAdd(4, c.prefix, true, 1);
    HubAdd(5, 24, false, 2);  // a hub with an agent is never pinged
    VirtualHubsPing();
    if (c.pinged) {
      ASSERT_EQ(pingedRanges.size(), 1u);
      EXPECT_EQ(pingedRanges[0].first, c.first);
      EXPECT_EQ(pingedRanges[0].second, c.end);
    } else {
      EXPECT_TRUE(pingedRanges.empty());
    }
    TearDown();
  }
}

TEST_F(VirtualHubsTest, EachHubGetsItsOwnDevicesLinkFileAndCounts) {
  const SwitchEntry& real = HubAdd(9, 24, false, 1);
  const SwitchEntry& first = HubAdd(10, 24, true, 5);
  const SwitchEntry& second = HubAdd(11, 24, true, 6);
  nextHarvest = {Harvested(0xC6120A0B, 1, first.key), Harvested(0xC6120A0C, 2, first.key),
                 Harvested(0xC6120A0D, 3, first.key, kIcmpArpOnly),
                 Harvested(0xC6120B0B, 1, second.key), Harvested(0xC6120B0C, 2, second.key)};
  // The real hub's poll already found one of the second hub's hosts, without an address.
  DeviceEntry& known = DeviceEntryCreate(0, kSearchTime);
  std::memcpy(known.mac, nextHarvest[4].mac, 6);
  known.switchNumber = real.switchNumber;
  DeviceCount = 1;

  VirtualHubsPing();
  EXPECT_EQ(VirtualHubHarvestMerge(kSearchTime), 4);
  ASSERT_EQ(DeviceCount, 5);

  EXPECT_STREQ(known.addressText, "198.18.11.12");
  EXPECT_EQ(known.addressHost, 0xC6120B0Cu);
  EXPECT_EQ(known.addressNet, 0x0C0B12C6u);
  EXPECT_EQ(known.switchNumber, real.switchNumber);

  const struct {
    const char* address;
    uint16_t number;
    uint8_t icmp;
  } added[] = {{"198.18.10.11", 5, kIcmpAnswered},
               {"198.18.10.12", 5, kIcmpAnswered},
               {"198.18.10.13", 5, kIcmpArpOnly},
               {"198.18.11.11", 6, kIcmpAnswered}};
  for (size_t i = 0; i < std::size(added); ++i) {
    const DeviceEntry& device = DeviceTable[i + 1];
    SCOPED_TRACE(added[i].address);
    EXPECT_STREQ(device.addressText, added[i].address);
    EXPECT_EQ(device.switchNumber, added[i].number);
    EXPECT_EQ(device.switchNumbers[0], added[i].number);
    EXPECT_EQ(device.groupId, 3);
    EXPECT_EQ(device.foundBy, kFoundByHub);
    EXPECT_EQ(device.alive, 1);
    EXPECT_EQ(device.status, 1);
    EXPECT_EQ(device.portCount, 1);
    EXPECT_EQ(device.portList[0], 1);
    EXPECT_EQ(device.portList[1], kNoPort);
    EXPECT_EQ(device.portInfoSource, kPortInfoArpOnly);
    EXPECT_EQ(device.probeResults[kProbeIcmp], added[i].icmp);
    EXPECT_EQ(ProbeSentMark(const_cast<DeviceEntry&>(device), kProbeIcmp), 1);
    EXPECT_EQ(ProbeAnswerMark(const_cast<DeviceEntry&>(device), kProbeIcmp), added[i].icmp);
    EXPECT_EQ(device.deviceId, kSearchTime + 0x40000000u + i + 1);
  }

  // The classification makes the stored ICMP result from the answer mark: 1 for a device that
  // answered the range ping, 2 for one only found in the ARP table.
  DeviceClassify();
  for (size_t i = 0; i < std::size(added); ++i) {
    SCOPED_TRACE(added[i].address);
    EXPECT_EQ(DeviceTable[i + 1].probeResults[kProbeIcmp], added[i].icmp == kIcmpAnswered ? 1 : 2);
  }

  // One LINK record per device the hub brought: the MAC, then zeros.
  auto record = [](uint8_t hubByte, uint8_t last) {
    std::string bytes(256, '\0');
    const char mac[6] = {2, 0, 0, 0, char(hubByte), char(last)};
    bytes.replace(0, 6, mac, 6);
    return bytes;
  };
  EXPECT_EQ(LinkFile(first.key), record(10, 1) + record(10, 2) + record(10, 3));
  EXPECT_EQ(LinkFile(second.key), record(11, 1));
  EXPECT_FALSE(FileExists(dir.File("Devs/C6120902.SW.LINK")));

  for (const auto& [hub, count] : {std::pair{&first, 3}, std::pair{&second, 1}}) {
    EXPECT_EQ(hub->accessPorts, 1);
    EXPECT_EQ(hub->interfaces, 1);
    EXPECT_EQ(hub->forwardingEntries, count);
    EXPECT_EQ(hub->macPortPairs, count);
    EXPECT_EQ(hub->newDevices, count);
  }
  EXPECT_EQ(real.forwardingEntries, 0);
}

TEST_F(VirtualHubsTest, OneMacHarvestedAtSeveralAddressesIsOneDevice) {
  // A router answering ARP for its neighbours (proxy ARP), or a host with two addresses, puts one
  // MAC at several addresses of the range. Whether or not a hub's poll already found that MAC, it
  // stays one device.
  const SwitchEntry& real = HubAdd(9, 24, false, 1);
  const SwitchEntry& hub = HubAdd(10, 24, true, 5);
  const ArpHarvestEntry router = Harvested(0xC6120A01, 1, hub.key);
  const ArpHarvestEntry host = Harvested(0xC6120A20, 2, hub.key);
  for (const bool alreadyKnown : {true, false}) {
    SCOPED_TRACE(alreadyKnown ? "the poll found the MAC" : "only the harvest has the MAC");
    VirtualHubHarvestReset();
    DeviceCount = 0;
    nextHarvest.clear();
    for (uint32_t at : {0xC6120A01u, 0xC6120A0Bu, 0xC6120A0Cu}) {
      ArpHarvestEntry entry = router;
      entry.addressHost = at;
      entry.addressNet = __builtin_bswap32(at);
      entry.answer = at == 0xC6120A01u ? kIcmpAnswered : kIcmpArpOnly;
      nextHarvest.push_back(entry);
    }
    nextHarvest.push_back(host);
    if (alreadyKnown) {
      DeviceEntry& known = DeviceEntryCreate(0, kSearchTime);
      std::memcpy(known.mac, router.mac, 6);
      known.switchNumber = real.switchNumber;
      DeviceCount = 1;
    }

    VirtualHubsPing();
    const int before = DeviceCount;
    EXPECT_EQ(VirtualHubHarvestMerge(kSearchTime), alreadyKnown ? 1 : 2);
    int withRouterMac = 0;
    for (int d = 0; d < DeviceCount; ++d) {
      withRouterMac += std::memcmp(DeviceTable[static_cast<size_t>(d)].mac, router.mac, 6) == 0;
    }
    EXPECT_EQ(withRouterMac, 1);
    // The router's device has the first of its addresses.
    const int routerAt = alreadyKnown ? 0 : before;
    EXPECT_STREQ(DeviceTable[static_cast<size_t>(routerAt)].addressText, "198.18.10.1");
  }
}

TEST_F(VirtualHubsTest, LeftOverDevicesAreAddedOnlyWhenAllFitBelowTheCapacity) {
  const struct {
    int devicesBefore;
    bool added;
  } cases[] = {{kDeviceTableCapacity - 5, true}, {kDeviceTableCapacity - 4, false}};
  uint8_t subnet = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devicesBefore);
    SetUp();
    const SwitchEntry& hub = HubAdd(subnet++, 24, true, 5);
    for (uint8_t i = 1; i <= 5; ++i)
      nextHarvest.push_back(Harvested((hub.key & 0xFFFFFF00u) + i, i, hub.key));
    for (int d = 0; d < c.devicesBefore; ++d) DeviceEntryCreate(d, kSearchTime);
    // One device already in the table takes its entry in both cases.
    std::memcpy(DeviceTable[0].mac, nextHarvest[0].mac, 6);
    DeviceCount = c.devicesBefore;
    VirtualHubsPing();
    const int added = VirtualHubHarvestMerge(kSearchTime);
    EXPECT_EQ(added, c.added ? 4 : 0);
    EXPECT_EQ(DeviceCount, c.devicesBefore + added);
    EXPECT_EQ(DeviceTable[0].addressHost, nextHarvest[0].addressHost);
    EXPECT_EQ(hub.newDevices, c.added ? 4 : 0);
    EXPECT_EQ(LinkFile(hub.key).size(), c.added ? 4 * sizeof(LinkRecord) : 0u);
    TearDown();
  }
}

TEST_F(VirtualHubsTest, AnAbortStopsThePingingOfFurtherHubs) {
  HubAdd(10, 24, true, 5);
  HubAdd(11, 24, true, 6);
  SearchPhaseTable.icmpRangePing = [](uint32_t first, uint32_t end) {
    pingedRanges.emplace_back(first, end);
    SearchAbort = 1;
    return 0;
  };
  VirtualHubsPing();
  EXPECT_EQ(pingedRanges.size(), 1u);
}

}  // namespace
}  // namespace kestrin
