// The main road of a search on the test network: a switch with an SNMP agent and six hosts, a
// white list naming four of them and the engine's own station (which hangs on the switch like any
// host). A manual search over the engine's socket finds the stations on their ports, white-lists
// the listed ones and lists the other two hosts as alert devices; "S42" after the list names one
// more leaves one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/alert_device_record.h"
#include "common/control_record.h"
#include "common/device_list_record.h"
#include "common/engine_files.h"
#include "common/switch_port_files.h"
#include "common/white_list_path.h"
#include "engine/core/device_table.h"
#include "tests/engine/store/engine_lab.h"
#include "tests/lab/lab.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using lab::Lab;
using lab::LabSpec;
using testing::DeviceFileStem;
using testing::FolderWatch;
using testing::HexMac;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// The engine at .1, the switch at .2 with its agent, six hosts from .3.
LabSpec SwitchLab() {
  lab::SwitchSpec hub;
  hub.subnet = "198.18.80.0/24";
  hub.hosts = lab::HostRange("198.18.80.3", 6);
  LabSpec spec;
  spec.switches = {hub};
  return spec;
}

// One group with the switch as a hub with an agent; the ICMP phase on.
ControlRecord Settings(const std::string& community) {
  ControlRecord settings = testing::LabSearchSettings();
  settings.groups[0].switchCount = 1;
  settings.groups[0].switches[0] = testing::LabHubSlot("198.18.80.2", 1, community, "lab switch");
  return settings;
}

class AlertLabTest : public testing::EngineLabTest {
 protected:
  void SetUp() override {
    testing::EngineLabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Build(SwitchLab());
    if (HasFatalFailure()) return;
    SettingsWrite(Settings(network->Switches()[0].community));
    uint32_t error = 0;
    ASSERT_EQ(WhiteListPathWrite(dir.File("Install/white.list"), dir.File("white.txt"), &error), 0);
  }

  // The switch's interface index of each bridge port, as its agent reports them.
  std::map<int, int> PortIfIndexes() {
    const lab::LabSwitch& hub = network->Switches()[0];
    const std::string script = "cd /sys/class/net/" + hub.bridgeName +
                               "/brif && for p in *; do echo $(($(cat $p/port_no))) "
                               "$(cat /sys/class/net/$p/ifindex); done";
    const lab::CommandResult result = network->Run(hub.namespaceName, {"sh", "-c", script});
    std::map<int, int> ports;
    std::istringstream lines(result.output);
    int port = 0, ifIndex = 0;
    while (lines >> port >> ifIndex) ports[port] = ifIndex;
    return ports;
  }
};

TEST_F(AlertLabTest, UnlistedHostsBecomeAlertsAndTheWhiteListTakesThemOut) {
  const std::vector<lab::LabHost>& hosts = network->Hosts();
  ASSERT_EQ(hosts.size(), 6u);
  // Hosts 0 and 1 by MAC (one in lower case), 2 and 3 by address, the engine by MAC; hosts 4
  // and 5 are not listed.
  WriteWholeFile(dir.File("white.txt"),
                 "1" + HexMac(hosts[0].mac, true) + ",3Sato\r\n" + "1" +
                     HexMac(hosts[1].mac, false) + "\r\n" + "2" + hosts[2].address + "\r\n" + "2" +
                     hosts[3].address + ",3Ito\r\n" + "1" +
                     HexMac(network->Switches()[0].engineMac, false) + "\r\n");
  Start();
  ASSERT_TRUE(Search()) << Log();
  const uint32_t* counters = last.body.searchEnd.counters;
  EXPECT_EQ(counters[0], 1u);  // registered hubs
  EXPECT_EQ(counters[1], 1u);  // recognised hubs
  EXPECT_EQ(counters[2], 7u) << "devices: the six hosts and the engine's station";
  EXPECT_EQ(counters[3], 5u) << "newly white-listed";
  EXPECT_EQ(counters[5], 2u) << "alert devices";
  EXPECT_EQ(counters[6], 7u) << "devices counted";
  EXPECT_EQ(counters[7], 7u) << "new devices";
  EXPECT_EQ(counters[8], 2u) << "new alert devices";

  const std::map<int, int> ifIndexes = PortIfIndexes();
  std::vector<AlertRecord> alerts = Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const lab::LabHost& host = hosts[4 + i];
    SCOPED_TRACE(host.address);
    const AlertRecord* found = nullptr;
    for (const AlertRecord& alert : alerts) {
      if (std::memcmp(alert.head.mac, host.mac.data(), 6) == 0) found = &alert;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->head.switchNumber, 1);
    EXPECT_EQ(found->head.portCount, 1);
    ASSERT_EQ(ifIndexes.count(host.bridgePort), 1u);
    EXPECT_EQ(found->head.portList[0], ifIndexes.at(host.bridgePort));
    EXPECT_STREQ(found->head.addressText, host.address.c_str());
    EXPECT_EQ(found->head.registration, 0);
    EXPECT_EQ(found->head.firstStoredNow, 1);
  }

  // The device list holds all seven by address (the engine at .1 first), the listed ones
  // white-listed by the search.
  const std::string list = ReadWholeFile(dir.File("Install/device_list.all"));
  ASSERT_EQ(list.size(), 7 * sizeof(DeviceListRecord));
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    DeviceListRecord record{};
    std::memcpy(&record, list.data() + i * sizeof record, sizeof record);
    const lab::MacAddress& mac = i == 0 ? network->Switches()[0].engineMac : hosts[i - 1].mac;
    EXPECT_EQ(std::memcmp(record.mac, mac.data(), 6), 0);
    EXPECT_EQ(record.registration, i < 5 ? kRegistrationWhiteListed : kRegistrationAlert);
    EXPECT_EQ(record.switchNumber, 1);
  }
  // An administrator named on the white list reaches the device's ".name.dev".
  const lab::MacAddress& sato = hosts[0].mac;
  const std::string file = "Project/Devs/" + DeviceFileStem(sato) + ".name.dev";
  const std::string names = ReadWholeFile(dir.File(file));
  ASSERT_EQ(names.size(), 600u) << file;
  EXPECT_EQ(names.substr(224, 5), std::string("Sato\0", 5));

  // The white list names host 4 as well; applying it leaves host 5 alone on the alert list.
  WriteWholeFile(dir.File("white.txt"),
                 ReadWholeFile(dir.File("white.txt")) + "2" + hosts[4].address + "\r\n");
  // "S42" is refused while a search runs.
  ASSERT_TRUE(Idle());
  // The request has no reply: it runs on the engine's worker for locked requests, and its end
  // shows as the new alert list renamed into place.
  FolderWatch watch(dir.File("Project"));
  ASSERT_EQ(manager->Send("S420"), 0);
  ASSERT_TRUE(watch.WaitFor("alert_dev.List", 10s));
  alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(std::memcmp(alerts[0].head.mac, hosts[5].mac.data(), 6), 0);
  DeviceListRecord fifth{};
  std::memcpy(&fifth, ReadWholeFile(dir.File("Install/device_list.all")).data() + 5 * sizeof fifth,
              sizeof fifth);
  EXPECT_EQ(fifth.registration, kRegistrationApplied);
  EXPECT_NE(fifth.whiteListedAt, 0u);
}

// A router registered as a hub after a first search: that search stored the router's MAC, which
// the switch learnt on a port, as an alert device. From the next search on the MAC is the
// router's, no device to watch: it leaves the alert list, its record in the device list is the
// hub's own MAC at the router's address, and the switch's port map shows that address beside it.
class RouterLabTest : public testing::EngineLabTest {
 protected:
  void SetUp() override {
    testing::EngineLabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    lab::SwitchSpec hub;
    hub.subnet = "198.18.82.0/24";
    lab::HostSpec router = lab::Host("198.18.82.3");
    router.snmp = lab::SnmpAgentSpec{"public", "Linux router 6.1.0", {}};
    hub.hosts = {router, lab::Host("198.18.82.4")};
    LabSpec spec;
    spec.switches = {hub};
    Build(spec);
  }

  // One group with the switch, and with the router after it when `withRouter`.
  ControlRecord Settings(bool withRouter) const {
    ControlRecord settings = testing::LabSearchSettings();
    GroupRecord& group = settings.groups[0];
    group.switches[0] =
        testing::LabHubSlot("198.18.82.2", 1, network->Switches()[0].community, "lab switch");
    group.switchCount = 1;
    if (withRouter) {
      group.switches[1] = testing::LabHubSlot("198.18.82.3", 2, "public", "lab router");
      group.switchCount = 2;
    }
    return settings;
  }

  template <typename Record>
  static const Record* RecordOf(const std::vector<Record>& records, const lab::MacAddress& mac) {
    for (const Record& record : records) {
      if (std::memcmp(Head(record).mac, mac.data(), 6) == 0) return &record;
    }
    return nullptr;
  }
  static const DeviceListRecord& Head(const AlertRecord& record) { return record.head; }
  static const DeviceListRecord& Head(const DeviceListRecord& record) { return record; }
};

TEST_F(RouterLabTest, ARouterRegisteredAfterAFirstSearchIsNoAlertDeviceFromTheNextSearchOn) {
  const lab::LabHost& router = network->Hosts()[0];
  SettingsWrite(Settings(false));
  Start();
  ASSERT_TRUE(Search()) << Log();
  const std::vector<AlertRecord> firstAlerts = Alerts();
  const AlertRecord* first = RecordOf(firstAlerts, router.mac);
  ASSERT_NE(first, nullptr) << "the first search lists the router as an alert device";
  Stop();

  // The router registered: the engine starts again with it, as after the manager's change.
  SettingsWrite(Settings(true));
  Start();
  ASSERT_TRUE(Search()) << Log();
  const std::vector<AlertRecord> alerts = Alerts();
  EXPECT_EQ(RecordOf(alerts, router.mac), nullptr);
  EXPECT_NE(RecordOf(alerts, network->Hosts()[1].mac), nullptr);
  const std::vector<DeviceListRecord> devices = DeviceList();
  const DeviceListRecord* stored = RecordOf(devices, router.mac);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->registration, kRegistrationHubMac);
  EXPECT_EQ(stored->flags & kDeviceExcluded, kDeviceExcluded);
  EXPECT_STREQ(stored->addressText, router.address.c_str());
  EXPECT_EQ(stored->deviceId, first->head.deviceId);
  EXPECT_EQ(stored->seenCount, 2u);
  const std::string bytes =
      ReadWholeFile(File("Project/Devs/" + SwitchFileName(0xC6125202u, kSwitchForwardingSuffix)));
  bool onPortMap = false;
  for (size_t at = 0; at + sizeof(ForwardingEntry) <= bytes.size(); at += sizeof(ForwardingEntry)) {
    ForwardingEntry row;
    std::memcpy(&row, bytes.data() + at, sizeof row);
    if (std::memcmp(row.mac, router.mac.data(), 6) != 0) continue;
    onPortMap = true;
    EXPECT_EQ(row.addressHost, router.addressValue);
  }
  EXPECT_TRUE(onPortMap);
}

}  // namespace
}  // namespace kestrin
