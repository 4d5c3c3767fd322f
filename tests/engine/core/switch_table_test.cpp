#include "engine/core/switch_table.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/control_record.h"
#include "engine/core/folders.h"
#include "engine/core/settings.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::TempDir;
using testing::WriteWholeFile;

// A hub slot with the registration defaults at 198.18.g.(s + 1).
SwitchSlot Hub(int group, int slot) {
  SwitchSlot hub = SwitchSlotDefaults();
  hub.address[0] = 198;
  hub.address[1] = 18;
  hub.address[2] = static_cast<uint8_t>(group);
  hub.address[3] = static_cast<uint8_t>(slot + 1);
  hub.mask[0] = hub.mask[1] = hub.mask[2] = 255;
  hub.switchId = static_cast<uint16_t>(100 + group * 10 + slot);
  hub.registeredAt = 5000;
  hub.alertEnables = kMonitorHealth | kMonitorTraffic;
  hub.mailEnables = kMonitorHealth | kMonitorTraffic;
  hub.statusAlertItems = kHealthTemperature | kHealthCpu | kHealthMemory;
  hub.trafficAlertItems = 0x3F;
  std::strcpy(hub.name, "hub");
  return hub;
}

class SwitchTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineSettings = ControlRecordDefaults(1000);
    EngineSettings.groups[0].registeredAt = 777;
    Folders = EngineFolders{};
    Folders.devs = platform::Utf8ToUtf16(dir.Path());
  }
  void TearDown() override { Folders = EngineFolders{}; }

  TempDir dir;
};

// SwitchEntry is packed: its fields are compared by value (unary +), never bound to a reference.
TEST_F(SwitchTableTest, EntriesTakeTheSlotsRulesAndClamps) {
  struct Case {
    const char* name;
    std::function<void(SwitchSlot&, ControlRecord&)> change;
    std::function<void(const SwitchEntry&)> check;
  };
  const Case cases[] = {
      {"registration fields", [](SwitchSlot&, ControlRecord&) {},
       [](const SwitchEntry& e) {
         EXPECT_STREQ(e.addressText, "198.18.0.1");
         EXPECT_EQ(+e.addressNet, inet_addr("198.18.0.1"));
         EXPECT_EQ(+e.key, 0xC6120001u);
         EXPECT_EQ(e.address[0], 198);
         EXPECT_EQ(e.mask[2], 255);
         EXPECT_EQ(+e.groupId, 1);
         EXPECT_EQ(+e.groupRegisteredAt, 777u);
         EXPECT_EQ(+e.registeredAt, 5000u);
         EXPECT_EQ(+e.switchNumber, 100);
         EXPECT_EQ(+e.isVirtual, 0);
         EXPECT_STREQ(e.name, "hub");
         EXPECT_EQ(+e.searchState, kSwitchNeverSearched);
       }},
      {"a virtual hub", [](SwitchSlot& s, ControlRecord&) { s.virtualHub = 1; },
       [](const SwitchEntry& e) { EXPECT_EQ(+e.isVirtual, 1); }},
      {"retries 5 -> 3", [](SwitchSlot& s, ControlRecord&) { s.snmpRetries = 5; },
       [](const SwitchEntry& e) { EXPECT_EQ(+e.snmpRetries, 3); }},
      {"retries 0 take the default",
       [](SwitchSlot& s, ControlRecord& c) {
         s.snmpRetries = 0;
         c.snmpRetries = 2;
       },
       [](const SwitchEntry& e) { EXPECT_EQ(+e.snmpRetries, 2); }},
      {"time-out 0 with the default 150 -> 200",
       [](SwitchSlot& s, ControlRecord& c) {
         s.snmpTimeout = 0;
         c.snmpTimeout = 150;
       },
       [](const SwitchEntry& e) { EXPECT_EQ(+e.snmpTimeout, 200); }},
      {"time-out 2000 -> 1000", [](SwitchSlot& s, ControlRecord&) { s.snmpTimeout = 2000; },
       [](const SwitchEntry& e) { EXPECT_EQ(+e.snmpTimeout, 1000); }},
      {"time-out 600 kept", [](SwitchSlot& s, ControlRecord&) { s.snmpTimeout = 600; },
       [](const SwitchEntry& e) { EXPECT_EQ(+e.snmpTimeout, 600); }},
      {"temperature 15 with CPU and memory 0: health monitoring off",
       [](SwitchSlot& s, ControlRecord&) {
         s.temperatureThreshold = 15;
         s.cpuThreshold = 0;
         s.memoryThreshold = 0;
       },
       [](const SwitchEntry& e) {
         EXPECT_EQ(+e.temperatureThreshold, 0);
         EXPECT_EQ(+e.monitoringOn, kMonitorTraffic);
         EXPECT_EQ(+e.mailOn, kMonitorTraffic);
         EXPECT_EQ(+e.healthItems, 0);
         EXPECT_EQ(+e.trafficItems, 0x3F);
       }},
      {"thresholds at and past their limits",
       [](SwitchSlot& s, ControlRecord&) {
         s.temperatureThreshold = 20;
         s.cpuThreshold = 100;
         s.memoryThreshold = 99;
       },
       [](const SwitchEntry& e) {
         EXPECT_EQ(+e.temperatureThreshold, 20);
         EXPECT_EQ(+e.cpuThreshold, 0);
         EXPECT_EQ(+e.memoryThreshold, 99);
         EXPECT_EQ(+e.monitoringOn, kMonitorHealth | kMonitorTraffic);
         EXPECT_EQ(+e.healthItems, kHealthTemperature | kHealthMemory);  // CPU has no threshold
       }},
      {"temperature 100 -> 0", [](SwitchSlot& s, ControlRecord&) { s.temperatureThreshold = 100; },
       [](const SwitchEntry& e) {
         EXPECT_EQ(+e.temperatureThreshold, 0);
         EXPECT_EQ(+e.healthItems, kHealthCpu | kHealthMemory);
       }},
      {"received bytes 3 -> 3,221,225,472 bytes",
       [](SwitchSlot& s, ControlRecord&) {
         s.receivedBytesThreshold = 3;
         s.sentBytesThreshold = 999;
       },
       [](const SwitchEntry& e) {
         EXPECT_EQ(+e.inOctetsThreshold, 3);
         EXPECT_EQ(+e.inOctetsThresholdBytes, 3221225472ull);
         EXPECT_EQ(+e.outOctetsThresholdBytes, 999ull << 30);
       }},
      {"each traffic item needs its threshold",
       [](SwitchSlot& s, ControlRecord&) {
         s.receivedBytesThreshold = 0;    // item 0x01
         s.receivedDiscardThreshold = 0;  // item 0x04, at 394
         s.sentErrorThreshold = 0;        // item 0x20, at 397
       },
       [](const SwitchEntry& e) {
         EXPECT_EQ(+e.monitoringOn, kMonitorHealth | kMonitorTraffic);
         EXPECT_EQ(+e.trafficItems, kTrafficOutOctets | kTrafficOutDiscards | kTrafficInErrors);
         EXPECT_EQ(+e.inDiscardsThreshold, 0);
         EXPECT_EQ(+e.inErrorsThreshold, 10);
         EXPECT_EQ(+e.outDiscardsThreshold, 10);
         EXPECT_EQ(+e.outErrorsThreshold, 0);
       }},
      {"no traffic threshold: traffic monitoring off",
       [](SwitchSlot& s, ControlRecord&) {
         s.receivedBytesThreshold = s.sentBytesThreshold = 0;
         s.receivedDiscardThreshold = s.receivedErrorThreshold = 0;
         s.sentDiscardThreshold = s.sentErrorThreshold = 0;
       },
       [](const SwitchEntry& e) {
         EXPECT_EQ(+e.monitoringOn, kMonitorHealth);
         EXPECT_EQ(+e.mailOn, kMonitorHealth);
         EXPECT_EQ(+e.trafficItems, 0);
       }},
      {"monitoring switched off by the slot clears items and mail",
       [](SwitchSlot& s, ControlRecord&) {
         s.alertEnables = 0;
         s.collectTraffic = 1;
       },
       [](const SwitchEntry& e) {
         EXPECT_EQ(+e.monitoringOn, 0);
         EXPECT_EQ(+e.mailOn, 0);
         EXPECT_EQ(+e.healthItems, 0);
         EXPECT_EQ(+e.trafficItems, 0);
         EXPECT_EQ(+e.collectTraffic, 1);
       }},
      {"empty communities take the built-in ones", [](SwitchSlot&, ControlRecord&) {},
       [](const SwitchEntry& e) {
         EXPECT_STREQ(e.readCommunity, "quorly");
         EXPECT_STREQ(e.writeCommunity, "mendora");
       }},
      {"communities of the slot",
       [](SwitchSlot& s, ControlRecord&) {
         std::strcpy(s.readCommunity, "siteread");
         std::memset(s.writeCommunity, 'w', sizeof s.writeCommunity);  // no terminator
       },
       [](const SwitchEntry& e) {
         EXPECT_STREQ(e.readCommunity, "siteread");
         EXPECT_EQ(std::string(e.writeCommunity), std::string(23, 'w'));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SwitchSlot hub = Hub(0, 0);
    c.change(hub, EngineSettings);
    EngineSettings.groups[0].switches[0] = hub;
    EngineSettings.groups[0].switchCount = 1;
    SwitchTableBuild();
    ASSERT_EQ(SwitchCount, 1);
    c.check(SwitchTable[0]);
  }
}

TEST_F(SwitchTableTest, AnEmptySlotDoesNotEndItsGroup) {
  EngineSettings.groups[0].switches[2] = Hub(0, 2);
  EngineSettings.groups[0].switchCount = 1;  // the count does not limit the slots read
  EngineSettings.groups[1].switches[9] = Hub(1, 9);
  SwitchRequests[1] = {kSnmpPending, 1234};  // left from a poll before the rebuild
  SwitchTableBuild();
  ASSERT_EQ(SwitchCount, 2);
  EXPECT_STREQ(SwitchTable[0].addressText, "198.18.0.3");
  EXPECT_STREQ(SwitchTable[1].addressText, "198.18.1.10");
  EXPECT_EQ(+SwitchTable[1].groupId, 2);
  EXPECT_EQ(+SwitchTable[2].key, 0u);  // the rest of the table is clear
  EXPECT_EQ(SwitchRequests[1].state, kSnmpIdle);
  EXPECT_EQ(SwitchRequests[1].requestId, 0u);
}

// What was learnt of a hub's agent, and why its last poll tied no MAC to a port, outlive a rebuild
// of the table while the hub is asked at the same address in the same read community, wherever it
// stands in the table; a hub asked elsewhere or otherwise, or a new one, learns its agent anew.
TEST_F(SwitchTableTest, ARebuildKeepsWhatWasLearntOfAnAgentAskedAsBefore) {
  struct Case {
    const char* name;
    std::function<void(ControlRecord&)> change;
    bool kept;
  };
  const Case cases[] = {
      {"another hub registered before it",
       [](ControlRecord& r) {
         r.groups[0].switches[1] = r.groups[0].switches[0];
         r.groups[0].switches[0] = Hub(0, 5);
       },
       true},
      {"moved to another group",
       [](ControlRecord& r) {
         r.groups[1].switches[0] = r.groups[0].switches[0];
         r.groups[0].switches[0] = SwitchSlot{};
       },
       true},
      {"its time-out changed", [](ControlRecord& r) { r.groups[0].switches[0].snmpTimeout = 900; },
       true},
      {"another address", [](ControlRecord& r) { r.groups[0].switches[0].address[3] = 77; }, false},
      {"another read community",
       [](ControlRecord& r) { std::strcpy(r.groups[0].switches[0].readCommunity, "other"); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EngineSettings.groupCount = 2;
    EngineSettings.groups[0].switches[0] = Hub(0, 0);
    SwitchTableBuild();
    ASSERT_EQ(SwitchCount, 1);
    SwitchRequests[0].profile.v1Only = true;
    SwitchRequests[0].profile.bulk = kBulkRefused;
    SwitchRequests[0].state = kSnmpPending;
    static constexpr char kReason[] = "no forwarding table in either MIB";
    SwitchPolls[0] = {true, kReason};
    c.change(EngineSettings);
    SwitchTableBuild();
    // The hub, wherever it went; the one registered beside it is at 198.18.0.6.
    int found = -1;
    for (int i = 0; i < SwitchCount; ++i) {
      if (SwitchTable[static_cast<size_t>(i)].address[3] != 6) found = i;
    }
    ASSERT_GE(found, 0);
    const SnmpRequestState& request = SwitchRequests[static_cast<size_t>(found)];
    EXPECT_EQ(request.profile.v1Only, c.kept);
    EXPECT_EQ(request.profile.bulk, c.kept ? kBulkRefused : kBulkUnknown);
    EXPECT_EQ(request.state, kSnmpIdle);
    EXPECT_EQ(SwitchPolls[static_cast<size_t>(found)].noPortReason, c.kept ? kReason : nullptr);
    EXPECT_FALSE(SwitchPolls[static_cast<size_t>(found)].unfinished);
    for (int i = 0; i < SwitchCount; ++i) {
      if (i == found) continue;
      EXPECT_FALSE(SwitchRequests[static_cast<size_t>(i)].profile.v1Only) << i;
      EXPECT_EQ(SwitchPolls[static_cast<size_t>(i)].noPortReason, nullptr) << i;
    }
  }
}

TEST_F(SwitchTableTest, TenGroupsOfTenHubsFillTheTable) {
  EngineSettings.groupCount = 10;
  for (int g = 0; g < 10; ++g) {
    EngineSettings.groups[g].groupId = static_cast<uint16_t>(g + 1);
    for (int s = 0; s < 10; ++s) EngineSettings.groups[g].switches[s] = Hub(g, s);
  }
  SwitchTableBuild();
  ASSERT_EQ(SwitchCount, 100);
  EXPECT_STREQ(SwitchTable[0].addressText, "198.18.0.1");
  EXPECT_STREQ(SwitchTable[99].addressText, "198.18.9.10");
  EXPECT_EQ(+SwitchTable[57].groupId, 6);
  EXPECT_EQ(+SwitchTable[57].switchNumber, 157);

  // A group count beyond the record's ten groups reads ten; a rebuild starts afresh.
  EngineSettings.groupCount = 200;
  SwitchTableBuild();
  EXPECT_EQ(SwitchCount, 100);
  EngineSettings.groupCount = 1;
  SwitchTableBuild();
  EXPECT_EQ(SwitchCount, 10);
  EXPECT_EQ(+SwitchTable[10].key, 0u);
}

// A thread that does not hold DataLock reads the table while the search rebuilds it again and
// again, between ten hubs of one group and three of another: every copy is one whole table.
TEST_F(SwitchTableTest, AReaderOutsideNeverSeesHalfARebuild) {
  ControlRecord ten = EngineSettings;
  for (int s = 0; s < 10; ++s) ten.groups[0].switches[s] = Hub(0, s);
  ControlRecord three = EngineSettings;
  for (int s = 0; s < 3; ++s) three.groups[0].switches[s] = Hub(7, s);

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!done) {
      const std::vector<SwitchEntry> table = SwitchTableSnapshot();
      ++reads;
      if (table.empty()) continue;
      const uint8_t group = table.front().address[2];
      const size_t expected = group == 0 ? 10 : 3;
      bool whole = table.size() == expected;
      for (const SwitchEntry& entry : table) whole = whole && entry.address[2] == group;
      if (!whole) ++torn;
    }
  });
  for (int i = 0; i < 500 || reads < 100; ++i) {
    EngineSettings = i % 2 == 0 ? ten : three;
    SwitchTableBuild();
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

TEST_F(SwitchTableTest, TheCounterBlockComesBackFromTheOctetsFile) {
  // 90 bytes as the search writes them: every byte its own offset within the block, plus 1.
  std::string block(90, '\0');
  for (int i = 0; i < 90; ++i) block[i] = static_cast<char>(i + 1);
  struct Case {
    const char* name;
    const char* file;  // null: no file
    std::string bytes;
    bool restored;
  };
  const Case cases[] = {
      {"no file", nullptr, "", false},
      {"a whole block", "C6120001.SW.OCTETS", block, true},
      {"a longer file", "C6120001.SW.OCTETS", block + "extra", true},
      {"a short file", "C6120001.SW.OCTETS", block.substr(0, 50), false},
      {"another hub's file", "C6120002.SW.OCTETS", block, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir devs;
    Folders.devs = platform::Utf8ToUtf16(devs.Path());
    if (c.file != nullptr) WriteWholeFile(devs.File(c.file), c.bytes);
    EngineSettings.groups[0].switches[0] = Hub(0, 0);
    SwitchTableBuild();
    ASSERT_EQ(SwitchCount, 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&SwitchTable[0]);
    for (int i = 0; i < 88; ++i) EXPECT_EQ(bytes[292 + i], c.restored ? i + 1 : 0) << i;
    // The alert bits of the last search are not carried over.
    EXPECT_EQ(+SwitchTable[0].healthAlerts, 0);
    EXPECT_EQ(+SwitchTable[0].trafficAlerts, 0);
  }
}

TEST_F(SwitchTableTest, TheFirstDetectedTimeComesBackFromTheStateFile) {
  // A state file as a search leaves it for hub 100 at 198.18.0.1: recognised (byte 0), switch
  // number at 82, key at 28, first detected at 124, last updated at 128, the texts after 224.
  const auto stateFile = [](uint16_t number, uint32_t key, uint32_t firstDetected) {
    std::string bytes(224, '\0');
    bytes[0] = 1;
    const uint32_t lastUpdated = firstDetected + 600;
    std::memcpy(bytes.data() + 128, &lastUpdated, 4);
    std::memcpy(bytes.data() + 82, &number, 2);
    std::memcpy(bytes.data() + 28, &key, 4);
    std::memcpy(bytes.data() + 124, &firstDetected, 4);
    return bytes + "$1,$--------$2,$--------";
  };
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    uint32_t firstDetected;
  };
  const Case cases[] = {
      {"no file", "", 0},
      {"the hub's file", stateFile(100, 0xC6120001, 800000000), 800000000},
      {"a file of another address", stateFile(100, 0xC6120009, 800000000), 0},
      {"a file that names no hub", stateFile(0, 0xC6120001, 800000000), 0},
      {"a file cut before the time", stateFile(100, 0xC6120001, 800000000).substr(0, 100), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir abcd;
    Folders.abcd = platform::Utf8ToUtf16(abcd.Path());
    if (!c.bytes.empty()) WriteWholeFile(abcd.File("00100.swh"), c.bytes);
    EngineSettings.groups[0].switches[0] = Hub(0, 0);
    SwitchTableBuild();
    ASSERT_EQ(SwitchCount, 1);
    EXPECT_EQ(+SwitchTable[0].firstDetected, c.firstDetected);
    // Nothing else of the search's state comes back from the file.
    EXPECT_EQ(+SwitchTable[0].searchState, 0);
    EXPECT_EQ(+SwitchTable[0].lastUpdated, 0u);
  }
}

template <typename T>
T At(const unsigned char* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

TEST(SwitchEntryTest, TheStateRecordAndCounterBlockHaveTheirOffsets) {
  SwitchEntry e{};
  e.searchState = kSwitchRecognised;
  e.isVirtual = 1;
  e.groupRegisteredAt = 0x11111111;
  e.registeredAt = 0x22222222;
  e.address[0] = 198;
  e.addressNet = 0x33333333;
  e.key = 0x44444444;
  std::strcpy(e.addressText, "198.18.0.1");
  e.snmpRetries = 3;
  e.snmpTimeout = 500;
  e.cpuPercent = 77;
  e.temperature = kTemperatureBadSyntax;
  e.groupId = 0x0102;
  e.switchNumber = 0x0304;
  e.vendorCode = ')';
  e.forwardingEntries = 0x0506;
  e.aliveDevices = 0xFFFF;
  e.newDeviceSeen = 1;
  e.trafficAlertCopy = 0x21;
  e.firstDetected = 0x55555555;
  e.lastUpdated = 0x66666666;
  std::strcpy(e.readCommunity, "quorly");
  e.bridgeMac[5] = 0xAB;
  e.recognised = 1;
  e.snmpRequestId = 0x77777777;
  e.searchWords208[3] = 0x88888888;
  std::strcpy(e.name, "not in the state record");
  e.busiestPort[kBusiestInOctets] = 0x0A0B;
  e.busiestPort[kBusiestOutErrors] = 0x0C0D;
  e.inOctetsPrevious = 0x1112131415161718ull;
  e.outOctetsCurrent = 0x2122232425262728ull;
  e.inDiscardsCurrent = 0x31323334;
  e.outErrorsCurrent = 0x41424344;
  e.healthAlerts = kHealthCpu;
  e.trafficAlerts = kTrafficOutErrors;
  e.monitoringOn = 3;

  unsigned char state[kSwitchStateBytes];
  std::memcpy(state, &e, sizeof state);
  EXPECT_EQ(state[0], 1);
  EXPECT_EQ(state[3], 1);
  EXPECT_EQ(At<uint32_t>(state, 4), 0x11111111u);
  EXPECT_EQ(At<uint32_t>(state, 8), 0x22222222u);
  EXPECT_EQ(state[12], 198);
  EXPECT_EQ(At<uint32_t>(state, 24), 0x33333333u);
  EXPECT_EQ(At<uint32_t>(state, 28), 0x44444444u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(state + 32)), "198.18.0.1");
  EXPECT_EQ(At<uint16_t>(state, 72), 3);
  EXPECT_EQ(At<uint16_t>(state, 74), 500);
  EXPECT_EQ(state[76], 77);
  EXPECT_EQ(state[78], 254);
  EXPECT_EQ(state[80], 0x02);  // little-endian
  EXPECT_EQ(state[81], 0x01);
  EXPECT_EQ(At<uint16_t>(state, 82), 0x0304);
  EXPECT_EQ(state[104], ')');
  EXPECT_EQ(At<uint16_t>(state, 108), 0x0506);
  EXPECT_EQ(At<uint16_t>(state, 114), 0xFFFF);
  EXPECT_EQ(state[121], 1);
  EXPECT_EQ(state[123], 0x21);
  EXPECT_EQ(At<uint32_t>(state, 124), 0x55555555u);
  EXPECT_EQ(At<uint32_t>(state, 128), 0x66666666u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(state + 136)), "quorly");
  EXPECT_EQ(state[189], 0xAB);
  EXPECT_EQ(state[194], 1);
  EXPECT_EQ(At<uint32_t>(state, 196), 0x77777777u);
  EXPECT_EQ(At<uint32_t>(state, 220), 0x88888888u);

  unsigned char counters[kSwitchCounterBytes];
  std::memcpy(counters, reinterpret_cast<const unsigned char*>(&e) + kSwitchCounterOffset,
              sizeof counters);
  EXPECT_EQ(At<uint16_t>(counters, 0), 0x0A0B);
  EXPECT_EQ(At<uint16_t>(counters, 12), 0x0C0D);
  EXPECT_EQ(At<uint64_t>(counters, 16), 0x1112131415161718ull);
  EXPECT_EQ(At<uint64_t>(counters, 40), 0x2122232425262728ull);
  EXPECT_EQ(At<uint32_t>(counters, 52), 0x31323334u);
  EXPECT_EQ(At<uint32_t>(counters, 84), 0x41424344u);
  EXPECT_EQ(counters[88], kHealthCpu);
  EXPECT_EQ(counters[89], kTrafficOutErrors);
}

}  // namespace
}  // namespace kestrin
