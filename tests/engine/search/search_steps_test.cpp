// The search's own steps on the tables: the hubs' reset, the stored-address answers, unique
// device ids, the alert summary, the phases' device marks and the hubs' alive counts and model
// texts.

#include "engine/search/search_steps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/scan_log_record.h"
#include "engine/core/device_table.h"
#include "engine/core/ping_lists.h"
#include "engine/core/settings.h"
#include "engine/core/switch_table.h"

namespace kestrin {
namespace {

class SearchStepsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { DeviceTableAllocate(); }
  static void TearDownTestSuite() { DeviceTableFree(); }
  void SetUp() override {
    SwitchTable = {};
    SwitchCount = 0;
    DeviceCount = 0;
    StoredPingList.clear();
    EngineSettings.arpConsistencyCheck = kOptionOn;
  }
  void TearDown() override {
    SwitchCount = 0;
    DeviceCount = 0;
    StoredPingList.clear();
    EngineSettings = ControlRecord{};
  }
  static DeviceEntry& DeviceAdd(uint32_t addressNet = 0) {
    DeviceEntry& device = DeviceEntryCreate(DeviceCount++, 1000);
    device.addressNet = addressNet;
    return device;
  }
};

TEST_F(SearchStepsTest, HubResetKeepsTheLastDeltasAndClearsTheSearchFields) {
  SwitchCount = 1;
  SwitchEntry& hub = SwitchTable[0];
  hub.snmpRetries = 0;
  hub.snmpTimeout = 150;
  hub.inOctetsCurrent = 11;
  hub.outOctetsCurrent = 12;
  hub.outErrorsCurrent = 13;
  hub.outErrorsPrevious = 99;
  hub.recognised = 1;
  hub.answeredDescription = 1;
  hub.healthAlerts = 1;
  hub.trafficAlertCopy = 2;
  hub.newDeviceSeen = 1;
  hub.busiestPort[3] = 4;
  hub.searchWords208[2] = 5;
  hub.aliveDevices = 3;
  hub.firstDetected = 77;
  SwitchRequests[0] = {7, 8};
  std::strcpy(SwitchTextTable[0].model, "model");
  std::strcpy(SwitchTextTable[0].communityInUse, "kept");

  SearchHubsReset();
  EXPECT_EQ(hub.snmpRetries, 1);
  EXPECT_EQ(hub.snmpTimeout, 200);
  EXPECT_EQ(uint64_t{hub.inOctetsPrevious}, 11u);  // copies: packed fields
  EXPECT_EQ(uint64_t{hub.inOctetsCurrent}, 0u);
  EXPECT_EQ(uint64_t{hub.outOctetsPrevious}, 12u);
  EXPECT_EQ(hub.outErrorsPrevious, 13u);
  EXPECT_EQ(hub.outErrorsCurrent, 0u);
  EXPECT_EQ(hub.recognised, 0);
  EXPECT_EQ(hub.answeredDescription, 0);
  EXPECT_EQ(hub.healthAlerts, 0);
  EXPECT_EQ(hub.trafficAlertCopy, 0);
  EXPECT_EQ(hub.newDeviceSeen, 0);
  EXPECT_EQ(hub.busiestPort[3], 0);
  EXPECT_EQ(hub.searchWords208[2], 0u);
  EXPECT_EQ(hub.aliveDevices, 0xFFFF);
  EXPECT_EQ(hub.firstDetected, 77u);  // kept from search to search
  EXPECT_EQ(SwitchRequests[0].state, 0u);
  EXPECT_EQ(SwitchTextTable[0].model[0], '\0');
  EXPECT_STREQ(SwitchTextTable[0].communityInUse, "kept");
}

TEST_F(SearchStepsTest, StoredAddressAnswersGoToOneDeviceEach) {
  DeviceEntry& excluded = DeviceAdd(0x0A);
  excluded.flags = kDeviceExcluded;
  DeviceEntry& first = DeviceAdd(0x0A);
  DeviceEntry& second = DeviceAdd(0x0A);
  DeviceEntry& quiet = DeviceAdd(0x0B);
  DeviceEntry& unsent = DeviceAdd(0x0C);
  StoredPingList = {{0x0A, kPingSent, kIcmpAnswered, {}, {}},
                    {0x0B, kPingSent, kIcmpUnanswered, {}, {}},
                    {0x0C, kPingNotSent, kIcmpNotSent, {}, {}}};
  StoredPingAnswersCopy();

  EXPECT_EQ(ProbeSentMark(excluded, kProbeIcmp), 0);
  EXPECT_EQ(first.alive, 1);
  EXPECT_EQ(first.foundBy & kFoundAnswered, kFoundAnswered);
  EXPECT_EQ(ProbeSentMark(first, kProbeIcmp), 1);
  EXPECT_EQ(ProbeAnswerMark(first, kProbeIcmp), kIcmpAnswered);
  EXPECT_EQ(ProbeSentMark(second, kProbeIcmp), 0);
  EXPECT_EQ(quiet.alive, 0);
  EXPECT_EQ(ProbeSentMark(quiet, kProbeIcmp), 1);
  EXPECT_EQ(ProbeAnswerMark(quiet, kProbeIcmp), kIcmpUnanswered);
  EXPECT_EQ(ProbeSentMark(unsent, kProbeIcmp), 0);
  EXPECT_EQ(StoredPingList[0].sent, kPingTaken);
  EXPECT_EQ(StoredPingList[2].sent, kPingNotSent);

  // With the check off, the answers stay where they are.
  EngineSettings.arpConsistencyCheck = kOptionOff;
  StoredPingList[1].sent = kPingSent;
  ProbeSentMark(quiet, kProbeIcmp) = 0;
  StoredPingAnswersCopy();
  EXPECT_EQ(ProbeSentMark(quiet, kProbeIcmp), 0);
}

TEST_F(SearchStepsTest, EveryDeviceIsOfThisSearch) {
  constexpr uint32_t kStart = 5000;
  for (int i = 0; i < 3; ++i) DeviceAdd();
  DeviceSearchTimesSet(kStart);
  EXPECT_EQ(DeviceTable[2].deviceId, kStart + 2 + kDeviceIdBase);
  EXPECT_EQ(DeviceTable[2].firstSeen, kStart);
  EXPECT_EQ(DeviceTable[2].lastSeen, kStart);
}

TEST_F(SearchStepsTest, AlertSummaryCountsRecognisedMonitoredHubsOnly) {
  const struct {
    const char* name;
    uint8_t recognised, monitoring, mail, health, traffic;
    uint8_t summary, mailSummary;
  } cases[] = {
      {"health alert, mail on", 1, kMonitorHealth, kMonitorHealth, kHealthCpu, 0, 1, 1},
      {"traffic alert, mail off", 1, kMonitorTraffic, 0, 0, kTrafficOutErrors, 2, 0},
      {"alert but monitoring off", 1, kMonitorTraffic, kMonitorTraffic, kHealthMemory, 0, 0, 0},
      {"not recognised", 0, kMonitorHealth, kMonitorHealth, kHealthCpu, 0, 0, 0},
      {"both", 1, 3, 2, kHealthTemperature, kTrafficInOctets, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchCount = 2;  // a quiet hub beside
    SwitchTable[0] = SwitchEntry{};
    SwitchTable[1] = SwitchEntry{};
    SwitchTable[1].recognised = 1;
    SwitchEntry& hub = SwitchTable[0];
    hub.recognised = c.recognised;
    hub.monitoringOn = c.monitoring;
    hub.mailOn = c.mail;
    hub.healthAlerts = c.health;
    hub.trafficAlerts = c.traffic;
    uint8_t summary = 9, mailSummary = 9;
    HubAlertSummary(&summary, &mailSummary);
    EXPECT_EQ(summary, c.summary);
    EXPECT_EQ(mailSummary, c.mailSummary);
  }
}

TEST_F(SearchStepsTest, PhaseMarksPickTheEligibleDevices) {
  DeviceEntry& telnet = DeviceAdd(1);
  telnet.tcpResults[1] = 1;
  DeviceEntry& printer = DeviceAdd(2);
  printer.tcpResults[1] = 1;
  printer.type = 14;
  DeviceEntry& hubOwn = DeviceAdd(3);
  hubOwn.tcpResults[1] = 1;
  hubOwn.flags = kDeviceExcluded;
  ProbeAnswerMark(hubOwn, kProbeSnmp) = 1;
  DeviceEntry& snmp = DeviceAdd(4);
  ProbeAnswerMark(snmp, kProbeSnmp) = 1;
  snmp.selectionMarks[4] = 1;  // left from before: cleared
  DeviceEntry& networkGear = DeviceAdd(5);
  networkGear.type = 15;
  ProbeAnswerMark(networkGear, kProbeSnmp) = 1;

  EXPECT_EQ(UnixBannerMark(), 1);
  EXPECT_EQ(telnet.selectionMarks[4], 1);
  EXPECT_EQ(printer.selectionMarks[4], 0);
  EXPECT_EQ(hubOwn.selectionMarks[4], 0);
  EXPECT_EQ(snmp.selectionMarks[4], 0);
  EXPECT_EQ(HostResourceMark(), 1);
  EXPECT_EQ(snmp.selectionMarks[3], 1);
  EXPECT_EQ(networkGear.selectionMarks[3], 0);
  EXPECT_EQ(hubOwn.selectionMarks[3], 0);
}

TEST(OsTextFromModelTest, CutsAtBlanksBelowTheFieldEnd) {
  const std::string longWord(40, 'x');
  const struct {
    std::string model;
    size_t length;
  } cases[] = {
      {"Short model", 11},
      {std::string(31, 'a'), 31},
      {"Kestrin Lab Switch  Software Version 12.2", 18},  // the double blank
      {"Kestrin Lab Switch Software Version 12.2", 27},   // the last blank below 31
      {"Switch " + std::string(30, 'b') + "  tail", 6},   // the double blank is too far
      {longWord, 31},                                     // no blank at all
      {std::string(30, 'c') + "\x83\x41" + "zz", 30},     // a double-byte pair not split
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(OsTextLengthFromModel(c.model), c.length);
  }
}

TEST_F(SearchStepsTest, HubCountsItsAliveDevicesAndNamesItsOwnEntry) {
  SwitchCount = 2;
  SwitchEntry& hub = SwitchTable[0];
  hub.switchNumber = 4;
  hub.recognised = 1;
  const uint8_t bridge[6] = {2, 0, 0, 0, 0, 0x44};
  std::memcpy(hub.bridgeMac, bridge, 6);
  std::strcpy(SwitchTextTable[0].model, "Kestrin Lab Switch Software Version 12.2, long text");
  SwitchTable[1].switchNumber = 5;  // not recognised: its count stays unknown
  SwitchTable[1].aliveDevices = 0xFFFF;

  const struct {
    uint16_t number;
    uint8_t portCount, alive, flags;
  } devices[] = {{4, 1, 1, 0}, {4, 1, 1, 0}, {4, 2, 1, 0}, {4, 1, 0, 0}, {4, 1, 1, kDeviceExcluded},
                 {5, 1, 1, 0}};
  for (const auto& d : devices) {
    DeviceEntry& device = DeviceAdd();
    device.switchNumber = d.number;
    device.portCount = d.portCount;
    device.alive = d.alive;
    device.flags = d.flags;
  }
  std::memcpy(DeviceTable[4].mac, bridge, 6);
  HubAliveCountsAndModelTexts();
  EXPECT_EQ(hub.aliveDevices, 2);
  EXPECT_EQ(SwitchTable[1].aliveDevices, 0xFFFF);
  EXPECT_STREQ(DeviceTable[4].osText, "Kestrin Lab Switch Software");
  EXPECT_STREQ(DeviceTable[4].texts.systemDescription,
               "Kestrin Lab Switch Software Version 12.2, long text");
  EXPECT_EQ(DeviceTable[0].osText[0], '\0');
}

}  // namespace
}  // namespace kestrin
