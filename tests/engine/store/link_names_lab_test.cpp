// The names of a hub's linked devices (its ".SW.LINK", which the port map shows beside each
// device of a port) on the test network: a switch with an agent and two hosts whose maker the
// site's OUI list names. A port switched off and on again from the port map (the bridge port
// taken down and up, then the engine asked to poll the hub, as the manager asks) keeps its
// device's names, whether or not a search ran while the port was off.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/engine_files.h"
#include "common/link_record.h"
#include "common/oui.h"
#include "common/switch_port_files.h"
#include "common/text_field.h"
#include "tests/engine/store/engine_lab.h"
#include "tests/lab/lab.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using lab::LabHost;
using lab::LabSpec;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

constexpr uint32_t kSwitchKey = 0xC6125102u;  // 198.18.81.2

LabSpec PortLab() {
  lab::SwitchSpec hub;
  hub.subnet = "198.18.81.0/24";
  hub.hosts = lab::HostRange("198.18.81.3", 2);
  LabSpec spec;
  spec.switches = {hub};
  return spec;
}

class LinkNamesLabTest : public testing::EngineLabTest {
 protected:
  void SetUp() override {
    testing::EngineLabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Build(PortLab());
    if (HasFatalFailure()) return;
    ControlRecord settings = testing::LabSearchSettings();
    settings.groups[0].switchCount = 1;
    settings.groups[0].switches[0] =
        testing::LabHubSlot("198.18.81.2", 1, network->Switches()[0].community, "lab switch");
    SettingsWrite(settings);
    // The site's maker list names the first host's maker, a network maker: its class follows.
    const lab::MacAddress& mac = network->Hosts()[0].mac;
    char line[64];
    std::snprintf(line, sizeof line, "%02X-%02X-%02X   (hex)\t\tCisco Systems, Inc\r\n", mac[0],
                  mac[1], mac[2]);
    WriteWholeFile(File("Install/" + std::string(kOuiFileName)), line);
  }

  // Takes the bridge port of `host` down or up, as the hub does when the port map switches it.
  void PortSwitch(const LabHost& host, bool on) {
    const lab::LabSwitch& hub = network->Switches()[0];
    const std::string script =
        "cd /sys/class/net/" + hub.bridgeName +
        "/brif && for p in *; do [ $(($(cat $p/port_no))) = " + std::to_string(host.bridgePort) +
        " ] && ip link set $p " + (on ? "up" : "down") + "; done; true";
    const lab::CommandResult result = network->Run(hub.namespaceName, {"sh", "-c", script});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Back on, the host is learnt again once it sends.
    if (on) network->TeachSwitches();
    // The agent reads the bridge's table anew only every second: the poll meets the port's
    // new state once the agent shows it.
    const std::string row = ".1.3.6.1.2.1.17.4.3.1.2" + MacArcs(host.mac) + " ";
    WaitForAgent("1.3.6.1.2.1.17.4.3.1.2", [&](const std::string& walk) {
      return (walk.find(row) != std::string::npos) == on;
    });
  }

  // Walks `column` of the switch's agent until `done` takes the walk's output (a minute at most).
  void WaitForAgent(const std::string& column,
                    const std::function<bool(const std::string&)>& done) {
    const lab::LabSwitch& hub = network->Switches()[0];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      const lab::CommandResult walk =
          network->Run(network->EngineNamespace(),
                       {"snmpwalk", "-v2c", "-c", hub.community, "-On", hub.address, column});
      ASSERT_EQ(walk.exitCode, 0) << walk.output;
      if (done(walk.output)) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << walk.output;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  static std::string MacArcs(const lab::MacAddress& mac) {
    std::string arcs;
    for (const uint8_t octet : mac) arcs += "." + std::to_string(octet);
    return arcs;
  }

  // The switch forgets the address of every station, as a layer-2 switch, which talks to few of
  // them, never knew it; returns once its agent's ARP table no longer holds `host`.
  void SwitchArpForget(const LabHost& host) {
    const lab::LabSwitch& hub = network->Switches()[0];
    const lab::CommandResult flush =
        network->Run(hub.namespaceName, {"ip", "neigh", "flush", "dev", hub.bridgeName});
    ASSERT_EQ(flush.exitCode, 0) << flush.output;
    WaitForAgent("1.3.6.1.2.1.4.22.1.2", [&](const std::string& walk) {
      return walk.find("." + host.address + " ") == std::string::npos;
    });
  }

  // The records of one of the switch's files in the Devs folder.
  template <typename Row>
  std::vector<Row> HubFile(const char* suffix) {
    const std::string bytes =
        ReadWholeFile(File("Project/Devs/" + SwitchFileName(kSwitchKey, suffix)));
    std::vector<Row> rows(bytes.size() / sizeof(Row));
    if (!rows.empty()) std::memcpy(rows.data(), bytes.data(), rows.size() * sizeof(Row));
    return rows;
  }
  std::vector<ForwardingEntry> Forwarding() {
    return HubFile<ForwardingEntry>(kSwitchForwardingSuffix);
  }
  std::vector<LinkRecord> Links() { return HubFile<LinkRecord>(kSwitchLinkSuffix); }
  template <typename Row>
  static const Row* RowOf(const std::vector<Row>& rows, const lab::MacAddress& mac) {
    for (const Row& row : rows) {
      if (std::memcmp(row.mac, mac.data(), 6) == 0) return &row;
    }
    return nullptr;
  }
};

TEST_F(LinkNamesLabTest, APortSwitchedOffAndOnKeepsItsDevicesNames) {
  const LabHost& host = network->Hosts()[0];
  for (const bool searchWhileOff : {false, true}) {
    SCOPED_TRACE(searchWhileOff ? "a search while the port was off" : "no search between");
    Start();
    ASSERT_TRUE(Search()) << Log();
    const LinkRecord* named = RowOf(Links(), host.mac);
    ASSERT_NE(named, nullptr);
    ASSERT_EQ(FieldText(named->vendorName), "Cisco Systems, Inc");
    ASSERT_EQ(FieldText(named->osText), "Network H/W");

    PortSwitch(host, false);
    ASSERT_TRUE(HubPoll(1)) << Log();
    const ForwardingEntry* off = RowOf(Forwarding(), host.mac);
    EXPECT_TRUE(off == nullptr || off->portCount == 0) << "the port's device left its port";
    if (searchWhileOff) {
      SwitchArpForget(host);
      ASSERT_TRUE(Search()) << Log();
      ASSERT_EQ(RowOf(Links(), host.mac), nullptr) << "the search met the device nowhere";
    }
    PortSwitch(host, true);
    ASSERT_TRUE(HubPoll(1)) << Log();

    const ForwardingEntry* row = RowOf(Forwarding(), host.mac);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(+row->portCount, 1) << "the port's device is back on its port";
    EXPECT_EQ(row->addressHost, host.addressValue);
    const LinkRecord* link = RowOf(Links(), host.mac);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(FieldText(link->vendorName), "Cisco Systems, Inc");
    EXPECT_EQ(FieldText(link->osText), "Network H/W");
    Stop();
  }
}

}  // namespace
}  // namespace kestrin
