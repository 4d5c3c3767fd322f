// Every hub the tests play, and the agents a site may have (v1 only, no GETBULK, small messages,
// slow), found and polled with one answer in ten lost: each ties at least 99% of the MACs that a
// poll without loss ties to their ports to the same ports, on every seed. The loss is the agent
// double's, by a fixed seed, so that a run loses the same answers every time. The hubs ask with
// the time-out and retries a search gives them (2 s, one retry), the clock five times faster: no
// faster, so that a loaded machine's delays stay well within a request's time-out and its tries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/link_record.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "tests/engine/switch_poll/switch_agents.h"
#include "tests/engine/switch_poll/switch_hubs.h"
#include "tests/engine/switch_poll/switch_peer_fixture.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::testing {
namespace {

using platform::SnmpMessage;
using platform::SnmpPduType;
using platform::SnmpVersion;

constexpr char kAgent[] = "127.0.0.1";
constexpr uint32_t kSeeds[] = {1, 2, 3};

// A hub of `ports` ports and `macs` MACs spread over them, a third of them in its ARP table.
SimHub Busy(uint32_t ports, int macs, bool traffic) {
  SimHub hub{};
  for (uint32_t p = 1; p <= ports; ++p) {
    hub.ports.push_back({p, p, 6, "ge" + std::to_string(p), 1000 * p, 0, 0});
  }
  for (int i = 0; i < macs; ++i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "02:4b:dd:00:%02x:%02x", (i >> 8) & 0xFF, i & 0xFF);
    const std::string address =
        i % 3 == 0 ? "198.18." + std::to_string(40 + i / 250) + "." + std::to_string(1 + i % 250)
                   : "";
    hub.hosts.push_back({mac, 1 + static_cast<uint32_t>(i) % ports, address, 1});
  }
  hub.highCapacity = traffic;
  return hub;
}

// How the agent asks to be spoken to.
enum class Speaks { kV2c, kV1Only, kNoGetBulk };

struct Site {
  std::string name;
  SimHub hub{};
  Speaks speaks = Speaks::kV2c;
  FakeSnmpAgent::Faults faults{};  // besides the loss
  bool traffic = true;
};

std::vector<Site> Sites() {
  std::vector<Site> sites;
  for (auto& [name, hub] : std::vector<std::pair<const char*, SimHub>>{
           {"small hub", SmallHub()},
           {"Q-BRIDGE only", QOnlyHub()},
           {"both tables", BothTablesHub()},
           {"no counts", BareHub()},
           {"crossed ports", CrossedHub()},
           {"bridge ports numbered as interfaces", NumberedPortsHub(true)},
           {"MACs on port 0", UnknownPortHub()},
           {"a stack past 300 interfaces", StackHub()},
           {"hub A", HubA()},
           {"hub C", HubC()},
           {"24 ports, 470 MACs", Busy(24, 470, true)},
       }) {
    sites.push_back({.name = name, .hub = hub});
  }
  sites.push_back(
      {.name = "small messages", .hub = Busy(24, 200, true), .faults = {.tooBigAbove = 484}});
  // 30 ms an answer, at the test clock's speed.
  sites.push_back(
      {.name = "slow, 30 ms an answer", .hub = Busy(24, 100, true), .faults = {.delayMs = 6}});
  sites.push_back(
      {.name = "v1 only", .hub = Busy(12, 40, false), .speaks = Speaks::kV1Only, .traffic = false});
  sites.push_back({.name = "no GETBULK",
                   .hub = Busy(12, 40, false),
                   .speaks = Speaks::kNoGetBulk,
                   .traffic = false});
  return sites;
}

class SwitchPollLossPeerTest : public SwitchPeerFixture {
 protected:
  // The ports of every MAC a discovery and a poll of the site tie to one, with the given loss.
  std::map<std::string, std::vector<int>> Poll(FakeSnmpAgent& agent, const Site& site,
                                               uint32_t lossOneIn, uint32_t seed) {
    Begin(agent.Port(), 5);
    const uint32_t key = ntohl(NetOf(kAgent));
    for (const char* suffix : {kSwitchForwardingSuffix, kSwitchInterfaceSuffix,
                               kSwitchTrafficSuffix, kSwitchLinkSuffix}) {
      std::remove(devs_.File(SwitchFileName(key, suffix)).c_str());
    }
    FakeSnmpAgent::Faults faults = site.faults;
    faults.lossOneIn = lossOneIn;
    faults.lossSeed = seed;
    agent.SetFaults(faults);
    const int i = Hub(kAgent, 1);
    SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    hub.snmpTimeout = 200;
    hub.snmpRetries = 1;
    hub.collectTraffic = site.traffic ? 1 : 0;
    EXPECT_EQ(SwitchAgentScan(), 1);
    EXPECT_EQ(SwitchPollScan(1000, 0), 0);
    std::map<std::string, std::vector<int>> ports;
    for (const ForwardingEntry& e : Forwarding(Devs(kAgent, kSwitchForwardingSuffix))) {
      if (e.portCount == 0) continue;
      char mac[18];
      std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", e.mac[0], e.mac[1], e.mac[2],
                    e.mac[3], e.mac[4], e.mac[5]);
      auto& macPorts = ports[mac];
      for (int p = 0; p < e.portCount && p < kForwardingPorts; ++p) {
        macPorts.push_back(e.portBridge[p]);
      }
    }
    return ports;
  }
};

TEST_F(SwitchPollLossPeerTest, EveryHubTiesItsMacsToTheirPortsWithOneAnswerInTenLost) {
  for (const Site& site : Sites()) {
    SCOPED_TRACE(site.name);
    FakeSnmpAgent agent;
    LoadSnmprec(agent, HubSnmprec(site.hub));
    const Speaks speaks = site.speaks;
    agent.SetResponder(
        [speaks](FakeSnmpAgent& a, const SnmpMessage& request, const sockaddr_in& from) {
          if (speaks == Speaks::kV1Only && request.version != SnmpVersion::kV1) return;
          if (speaks == Speaks::kNoGetBulk && request.pdu.type == SnmpPduType::kGetBulk) return;
          a.Reply(a.Answer(request), from);
        });
    const auto whole = Poll(agent, site, 0, 0);
    if (whole.empty()) continue;  // a hub that ties no MAC to a port
    for (const uint32_t seed : kSeeds) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      const auto lossy = Poll(agent, site, 10, seed);
      EXPECT_GT(agent.Lost(), 0u);
      size_t same = 0;
      for (const auto& [mac, ports] : whole) {
        const auto it = lossy.find(mac);
        same += it != lossy.end() && it->second == ports ? 1 : 0;
      }
      const auto noPort = LoggedWith("no port");
      EXPECT_GE(same * 100, whole.size() * 99)
          << same << " of " << whole.size() << " MACs on their ports"
          << (noPort.empty() ? std::string() : "; " + noPort[0]);
    }
  }
}

}  // namespace
}  // namespace kestrin::testing
