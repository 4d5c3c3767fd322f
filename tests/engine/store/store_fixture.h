#pragma once
// A fixture for the store's passes: the engine's folders in a temp folder (installation, data,
// Devs, Smart), an empty device table and switch table, and helpers to build devices, hubs and
// stored records the way the search leaves them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/alert_device_record.h"
#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/white_list_path.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/search_counters.h"
#include "engine/core/switch_table.h"
#include "engine/host/local_network.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

inline constexpr uint32_t kSearchTime = 800784550;  // 2025/05/17 08:09:10

// A MAC of the test network: 02-00-00-00-00-<last>.
inline void TestMac(uint8_t (&mac)[8], uint8_t last) {
  const uint8_t bytes[8] = {0x02, 0x00, 0x00, 0x00, 0x00, last, 0, 0};
  std::memcpy(mac, bytes, sizeof mac);
}

// 198.18.0.<host> in both byte orders, and its text.
inline void TestAddress(uint32_t& net, uint32_t& host, char (&text)[16], uint8_t octet) {
  host = (198u << 24) | (18u << 16) | octet;
  net = __builtin_bswap32(host);
  std::snprintf(text, sizeof text, "198.18.0.%u", octet);
}

inline std::string MacName(uint8_t last, const char* suffix) {
  char name[40];
  std::snprintf(name, sizeof name, "02-00-00-00-00-%02X%s", last, suffix);
  return name;
}

class StoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { DeviceTableAllocate(); }
  static void TearDownTestSuite() { DeviceTableFree(); }

  void SetUp() override {
    for (const char* folder : {"Install", "Project", "Project/Devs", "Project/Smart"}) {
      ::mkdir(dir.File(folder).c_str(), 0770);
    }
    Folders = EngineFolders{};
    Folders.install = platform::Utf8ToUtf16(dir.File("Install"));
    Folders.project = platform::Utf8ToUtf16(dir.File("Project"));
    Folders.devs = platform::Utf8ToUtf16(dir.File("Project/Devs"));
    Folders.smart = platform::Utf8ToUtf16(dir.File("Project/Smart"));
    DeviceCount = 0;
    SwitchTable = {};
    SwitchTextTable = {};
    SwitchCount = 0;
    SearchCountersReset();
    LocalNetwork = LocalNetworkValues{};
  }

  void TearDown() override {
    Folders = EngineFolders{};
    DeviceCount = 0;
    SwitchCount = 0;
    LocalNetwork = LocalNetworkValues{};
  }

  std::string Install(const std::string& name) const { return dir.File("Install/" + name); }
  std::string Project(const std::string& name) const { return dir.File("Project/" + name); }
  std::string Devs(const std::string& name) const { return dir.File("Project/Devs/" + name); }

  // A device as the hub poll leaves it: found by a hub, alive unless told, on switch 7.
  DeviceEntry& AddDevice(uint8_t macLast, uint8_t octet, bool alive = true) {
    DeviceEntry& device = DeviceEntryCreate(DeviceCount, kSearchTime);
    ++DeviceCount;
    TestMac(device.mac, macLast);
    if (octet != 0) TestAddress(device.addressNet, device.addressHost, device.addressText, octet);
    device.addressHostCopy = device.addressHost;
    device.foundBy = kFoundByHub;
    device.alive = alive ? 1 : 0;
    device.seenCount = 1;
    device.statusCopies[0] = 1;
    device.firstSeen = kSearchTime;
    device.lastSeen = kSearchTime;
    device.groupId = 1;
    device.switchNumber = 7;
    device.switchKey = 0xC6120002;
    device.hubCount = 1;
    device.switchNumbers[0] = 7;
    device.portCount = 1;
    device.portList[0] = 3;
    for (int i = 1; i < 5; ++i) device.portList[i] = kNoPort;
    return device;
  }

  SwitchEntry& AddHub(uint16_t switchNumber, uint8_t bridgeLast, bool recognised) {
    SwitchEntry& hub = SwitchTable[static_cast<size_t>(SwitchCount++)];
    hub.groupId = 1;
    hub.switchNumber = switchNumber;
    hub.key = 0xC6120000u | switchNumber;
    std::snprintf(hub.addressText, sizeof hub.addressText, "198.18.0.%u", switchNumber);
    if (bridgeLast != 0) TestMac(hub.bridgeMac, bridgeLast);
    hub.recognised = recognised ? 1 : 0;
    return hub;
  }

  // A stored record of device_list.all.
  static DeviceListRecord StoredRecord(uint8_t macLast, uint8_t octet, uint32_t deviceId) {
    DeviceListRecord record{};
    TestMac(record.mac, macLast);
    if (octet != 0) {
      TestAddress(record.addressNet, record.addressHost, record.addressText, octet);
    }
    record.addressHostLast = record.addressHost;
    record.deviceId = deviceId;
    record.registeredAt = 700000000;
    record.firstSeen = 700000000;
    record.lastAlive = 790000000;
    record.seenCount = 5;
    record.status = 1;
    record.groupId = 1;
    record.switchNumber = 7;
    record.switchKey = 0xC6120007;
    record.hubCount = 1;
    record.switchNumbers[0] = 7;
    record.portCount = 1;
    record.portList[0] = 4;
    for (int i = 1; i < 5; ++i) record.portList[i] = kNoPort;
    return record;
  }

  // The record of a made-up MAC of a flood, 02-66-<i>: seen in one search only (the later the
  // higher `i`) and silent then, without an address.
  static DeviceListRecord FloodRecord(uint32_t i) {
    DeviceListRecord record{};
    const uint8_t mac[8] = {0x02, 0x66, 0, uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i), 0, 0};
    std::memcpy(record.mac, mac, sizeof mac);
    record.deviceId = 0x48000000 + i;
    record.firstSeen = record.lastAlive = 700000000 + i;
    record.seenCount = 1;
    record.status = kStatusNoAddress;
    return record;
  }

  void WriteDeviceList(const std::vector<DeviceListRecord>& records) const {
    WriteWholeFile(Install("device_list.all"),
                   std::string(reinterpret_cast<const char*>(records.data()),
                               records.size() * sizeof(DeviceListRecord)));
  }

  std::vector<DeviceListRecord> ReadDeviceList() const {
    const std::string bytes = ReadWholeFile(Install("device_list.all"));
    std::vector<DeviceListRecord> records(bytes.size() / sizeof(DeviceListRecord));
    std::memcpy(records.data(), bytes.data(), records.size() * sizeof(DeviceListRecord));
    return records;
  }

  void WriteNames(uint8_t macLast, const DeviceNameRecord& names) const {
    WriteWholeFile(Devs(MacName(macLast, ".name.dev")),
                   std::string(reinterpret_cast<const char*>(&names), sizeof names));
  }

  DeviceNameRecord ReadNames(uint8_t macLast) const {
    DeviceNameRecord names{};
    const std::string bytes = ReadWholeFile(Devs(MacName(macLast, ".name.dev")));
    std::memcpy(&names, bytes.data(), std::min(bytes.size(), sizeof names));
    return names;
  }

  // Registers a white-list file with this text.
  void RegisterWhiteList(const std::string& text) {
    WriteWholeFile(dir.File("white.txt"), text);
    ASSERT_EQ(WhiteListPathWrite(PathArg(Install("white.list")), dir.File("white.txt"), nullptr),
              0);
  }

  std::vector<AlertRecord> ReadAlerts() const {
    const std::string bytes = ReadWholeFile(Project("alert_dev.List"));
    return AlertListParse(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }

  DeviceEntry* FindDevice(uint8_t macLast) {
    uint8_t mac[8];
    TestMac(mac, macLast);
    for (int i = 0; i < DeviceCount; ++i) {
      if (std::memcmp(DeviceTable[static_cast<size_t>(i)].mac, mac, 8) == 0) {
        return &DeviceTable[static_cast<size_t>(i)];
      }
    }
    return nullptr;
  }

  TempDir dir;
};

}  // namespace kestrin::testing
