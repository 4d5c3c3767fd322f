// The hub poll on a real network: a Linux bridge with six hosts, answering SNMP through snmpd and
// the test network's BRIDGE-MIB helper. The engine discovers the switch, polls it, and its files
// must tie every host to its own bridge port and count the traffic each host sent.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "common/engine_files.h"
#include "common/switch_port_files.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/switch_table.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "platform/codepage.h"
#include "tests/engine/switch_poll/switch_poll_fixture.h"
#include "tests/lab/lab_fixture.h"
#include "tests/support/engine_config.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using lab::Lab;
using lab::LabHost;
using lab::LabSpec;
using testing::ReadWholeFile;
using testing::TempDir;

constexpr int kHosts = 6;
constexpr int kPings = 10;
constexpr int kPingBytes = 1200;

// bridge port -> ifIndex, as the switch's agent tells it.
std::map<int, int> BridgePortIfIndexes(const Lab& lab) {
  const lab::LabSwitch& sw = lab.Switches()[0];
  const lab::CommandResult walk =
      lab.Run(lab.EngineNamespace(), {"snmpwalk", "-v2c", "-c", sw.community, "-On", "-Oqv",
                                      sw.address, "1.3.6.1.2.1.17.1.4.1.2"});
  const lab::CommandResult ports =
      lab.Run(lab.EngineNamespace(), {"snmpwalk", "-v2c", "-c", sw.community, "-On", "-Oqv",
                                      sw.address, "1.3.6.1.2.1.17.1.4.1.1"});
  std::map<int, int> map;
  std::istringstream ifIndexes(walk.output);
  std::istringstream numbers(ports.output);
  int port = 0;
  int ifIndex = 0;
  while (numbers >> port && ifIndexes >> ifIndex) map[port] = ifIndex;
  return map;
}

// Waits until the switch's agent reports at least `octets` received on the interface.
bool WaitForInOctets(const Lab& lab, int ifIndex, uint64_t octets) {
  const lab::LabSwitch& sw = lab.Switches()[0];
  const std::string oid = "1.3.6.1.2.1.31.1.1.1.6." + std::to_string(ifIndex);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const lab::CommandResult get = lab.Run(
        lab.EngineNamespace(), {"snmpget", "-v2c", "-c", sw.community, "-Oqv", sw.address, oid});
    if (get.exitCode == 0 && std::strtoull(get.output.c_str(), nullptr, 10) >= octets) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

// What the sweep and the poll of one hub gave.
struct HubRun {
  int hub = -1;
  int present = -1;  // the sweep's result
  int polled = -1;   // the poll's result
};

// The engine's tables hold the one hub at `address` (number `number`), its files going to `devs`;
// the sweep and the poll run in the engine's namespace.
HubRun SweepAndPoll(const Lab& lab, const std::string& address, uint16_t number,
                    const TempDir& devs, bool collectTraffic) {
  HubRun run;
  Folders.devs = platform::Utf8ToUtf16(devs.Path());
  if (!DeviceTableAllocate()) return run;
  DeviceCount = 0;
  SwitchTable = {};
  SwitchRequests = {};
  SwitchTextTable = {};
  SwitchCount = 0;
  run.hub = testing::SwitchTableAdd(address.c_str(), number);
  SwitchTable[run.hub].recognised = 0;
  SwitchTable[run.hub].collectTraffic = collectTraffic ? 1 : 0;
  SnmpSetLayerSettings({});
  lab.RunInEngine([&] {
    run.present = SwitchAgentScan();
    if (run.present == 1) run.polled = SwitchPollScan(100, 0);
  });
  return run;
}

class SwitchPollLabTest : public lab::LabTest {};

TEST_F(SwitchPollLabTest, EveryHostOnItsOwnPortWithItsTraffic) {
  LabSpec spec;
  spec.switches.resize(1);
  spec.switches[0].hosts = lab::HostRange("198.18.0.10", kHosts);
  Lab lab(spec);
  const lab::LabSwitch& sw = lab.Switches()[0];

  // Each host sends the switch a known amount of traffic before the poll.
  for (const LabHost& host : lab.Hosts()) {
    const lab::CommandResult ping =
        lab.Run(host.namespaceName, {"ping", "-q", "-c", std::to_string(kPings), "-i", "0.01", "-s",
                                     std::to_string(kPingBytes), sw.address});
    ASSERT_EQ(ping.exitCode, 0) << ping.output;
  }

  // snmpd reads the interfaces' counters again only every few seconds: wait until it shows the
  // pings, so that the poll below meets them.
  const std::map<int, int> ifIndexOf = BridgePortIfIndexes(lab);
  ASSERT_EQ(ifIndexOf.size(), static_cast<size_t>(kHosts + 1));  // the hosts and the engine
  for (const LabHost& host : lab.Hosts()) {
    ASSERT_TRUE(WaitForInOctets(lab, ifIndexOf.at(host.bridgePort), kPings * kPingBytes))
        << host.address;
  }

  TempDir devs;
  TempDir log;
  testing::EngineConfig config(log.Path(), log.Path(), log.Path());
  const HubRun run = SweepAndPoll(lab, sw.address, 5, devs, true);
  ASSERT_EQ(run.present, 1);
  ASSERT_EQ(run.polled, 0);
  const int hub = run.hub;
  EXPECT_EQ(SwitchModelText(SwitchTable[hub]), "Kestrin lab switch");

  const std::string devsFile =
      ReadWholeFile(devs.File(SwitchFileName(SwitchTable[hub].key, kSwitchForwardingSuffix)));
  std::vector<ForwardingEntry> rows(devsFile.size() / sizeof(ForwardingEntry));
  std::memcpy(rows.data(), devsFile.data(), rows.size() * sizeof(ForwardingEntry));
  const std::string trafficFile =
      ReadWholeFile(devs.File(SwitchFileName(SwitchTable[hub].key, kSwitchTrafficSuffix)));
  ASSERT_EQ(trafficFile.size(), kTrafficFileBytes);
  std::vector<TrafficPortRecord> traffic(kTrafficRecordCount);
  std::memcpy(traffic.data(), trafficFile.data(), kTrafficFileBytes);

  for (const LabHost& host : lab.Hosts()) {
    SCOPED_TRACE(host.address);
    const ForwardingEntry* row = nullptr;
    for (const ForwardingEntry& r : rows) {
      if (std::memcmp(r.mac, host.mac.data(), 6) == 0) row = &r;
    }
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(+row->portCount, 1);
    EXPECT_EQ(+row->portBridge[0], host.bridgePort);
    ASSERT_EQ(ifIndexOf.count(host.bridgePort), 1u);
    const int ifIndex = ifIndexOf.at(host.bridgePort);
    EXPECT_EQ(+row->portIfIndex[0], ifIndex);
    EXPECT_EQ(+row->accessPort, 1);

    // The host's port received at least the pings it sent.
    const TrafficPortRecord* port = nullptr;
    for (const TrafficPortRecord& t : traffic) {
      if (t.ifIndex == ifIndex) port = &t;
    }
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(+port->bridgePort, host.bridgePort);
    EXPECT_GE(+port->previous.inOctets, uint64_t{kPings} * kPingBytes);
    EXPECT_GE(+port->previous.outOctets, uint64_t{kPings} * kPingBytes);
    EXPECT_EQ(+port->delta.inOctets, +port->previous.inOctets);  // the first poll
  }
  EXPECT_GE(+SwitchTable[hub].accessPorts, kHosts + 1);
  EXPECT_EQ(std::memcmp(SwitchTable[hub].bridgeMac, sw.bridgeMac.data(), 6), 0);
  Folders.devs.clear();
}

// A router registered as a hub: its agent has no bridge, and its interfaces (loopback first, no
// MAC) give no bridge MAC by their order. Its MAC is the one the engine's neighbour table holds for
// its address, which is its interface's MAC: the router is no unknown device of MAC
// 00:00:00:00:00:00.
TEST_F(SwitchPollLabTest, ARouterRegisteredAsAHubTakesItsInterfacesMac) {
  LabSpec spec;
  spec.switches.resize(1);
  lab::HostSpec router = lab::Host("198.18.0.10");
  router.snmp = lab::SnmpAgentSpec{"public", "Linux router 6.1.0", {}};
  spec.switches[0].hosts = {router};
  Lab lab(spec);
  const LabHost& routerHost = lab.Hosts()[0];

  TempDir devs;
  TempDir log;
  testing::EngineConfig config(log.Path(), log.Path(), log.Path());
  const HubRun run = SweepAndPoll(lab, routerHost.address, 6, devs, false);
  ASSERT_EQ(run.present, 1);
  ASSERT_EQ(run.polled, 0);
  const int hub = run.hub;
  EXPECT_EQ(std::memcmp(SwitchTable[hub].bridgeMac, routerHost.mac.data(), 6), 0);
  Folders.devs.clear();
}

}  // namespace
}  // namespace kestrin
