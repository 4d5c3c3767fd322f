#pragma once
// What the tests of the hub poll share: a switch table with hubs made by hand, the device table,
// empty poll tables, and answers fed to the parsers as the dispatcher feeds them.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/device_table.h"
#include "engine/core/switch_table.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_interface_merge.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_parsers.h"
#include "engine/switch_poll/switch_poll_tables.h"
#include "platform/snmp/snmp_oid.h"

namespace kestrin::testing {

inline platform::SnmpValue Integer(int32_t v) { return platform::SnmpIntegerValue(v); }
inline platform::SnmpValue Counter32(uint32_t v) {
  return platform::SnmpNumberValue(platform::SnmpSyntax::kCounter32, v);
}
inline platform::SnmpValue Counter64(uint64_t v) {
  return platform::SnmpNumberValue(platform::SnmpSyntax::kCounter64, v);
}
inline platform::SnmpValue Gauge32(uint32_t v) {
  return platform::SnmpNumberValue(platform::SnmpSyntax::kGauge32, v);
}
inline platform::SnmpValue Octets(const std::string& bytes) {
  return platform::SnmpBytesValue(platform::SnmpSyntax::kOctetString, bytes);
}
inline platform::SnmpValue Mac(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f) {
  const char bytes[6] = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                         static_cast<char>(d), static_cast<char>(e), static_cast<char>(f)};
  return Octets(std::string(bytes, 6));
}

inline uint32_t NetOf(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

// A recognised hub with an agent at the end of the switch table; its index.
inline int SwitchTableAdd(const char* address, uint16_t switchNumber) {
  const int index = SwitchCount++;
  SwitchEntry& hub = SwitchTable[static_cast<size_t>(index)];
  hub = SwitchEntry{};
  std::snprintf(hub.addressText, sizeof hub.addressText, "%s", address);
  hub.addressNet = NetOf(address);
  hub.key = ntohl(hub.addressNet);
  std::memcpy(hub.address, &hub.addressNet, 4);
  hub.switchNumber = switchNumber;
  hub.groupId = 1;
  hub.recognised = 1;
  hub.snmpRetries = 0;
  hub.snmpTimeout = 200;
  std::snprintf(hub.readCommunity, sizeof hub.readCommunity, "public");
  return index;
}

class SwitchPollFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SwitchTable = {};
    SwitchRequests = {};
    SwitchPolls = {};
    SwitchCount = 0;
    SwitchTextTable = {};
    ASSERT_TRUE(DeviceTableAllocate());
    DeviceCount = 0;
    SwitchPollTablesReset();
  }

  int AddHub(const char* address, uint16_t switchNumber) {
    return SwitchTableAdd(address, switchNumber);
  }

  // Starts the rows of a hub whose traffic file is missing.
  void BeginHub(int index) {
    hub_ = index;
    SwitchPollHubBegin(index);
    TrafficTableLoad({});
  }

  SwitchEntry& Hub() { return SwitchTable[static_cast<size_t>(hub_)]; }

  // Feeds one answer for the hub being polled, asked in `column` (where the poll names it; else
  // the column the code's row names); true when its walk would go on.
  bool Feed(uint32_t code, const std::string& oidText, const platform::SnmpValue& value,
            const char* column = nullptr) {
    platform::SnmpVarBind vb;
    EXPECT_TRUE(platform::SnmpOidFromText(oidText, vb.name)) << oidText;
    vb.value = value;
    if (column == nullptr) return SwitchParse(code, Hub(), vb);
    platform::SnmpOid asked;
    EXPECT_TRUE(platform::SnmpOidFromText(column, asked)) << column;
    return SwitchParse(code, asked, Hub(), vb);
  }

  // The hub's interfaces as the interface walks would give them: ifNumber, ifIndex rows (one
  // bridge port each, port i on bridge port i when bridged) and their types.
  void Interfaces(std::initializer_list<uint32_t> ifIndexes, uint16_t ifType = 6,
                  bool bridged = true) {
    Feed(kQueryIfNumber, oid::kIfNumber + std::string(), Integer(int32_t(ifIndexes.size())));
    uint32_t port = 1;
    for (uint32_t ifIndex : ifIndexes) {
      if (bridged) {
        Feed(kQueryBasePort, std::string(oid::kBasePort) + "." + std::to_string(port),
             Integer(int32_t(port)));
        Feed(kQueryBasePortIfIndex, std::string(oid::kBasePortIfIndex) + "." + std::to_string(port),
             Integer(int32_t(ifIndex)));
      }
      ++port;
    }
    for (uint32_t ifIndex : ifIndexes) {
      const std::string row = std::string(oid::kIfIndex) + "." + std::to_string(ifIndex);
      Feed(kQueryIfIndexRows, row, Integer(int32_t(ifIndex)), oid::kIfIndex);
    }
    SwitchInterfacesMerge();
    for (uint32_t ifIndex : ifIndexes) {
      Feed(kQueryIfType, std::string(oid::kIfType) + "." + std::to_string(ifIndex),
           Integer(ifType));
    }
  }

  static std::string MacArcs(const uint8_t (&mac)[6]) {
    std::string arcs;
    for (uint8_t b : mac) arcs += "." + std::to_string(b);
    return arcs;
  }

  // A forwarding database row: `mac` learned on bridge port `port`.
  void Learned(const uint8_t (&mac)[6], uint32_t port) {
    Feed(kQueryFdbPort, oid::kFdbPort + MacArcs(mac), Integer(int32_t(port)));
  }

  int hub_ = 0;
};

}  // namespace kestrin::testing
