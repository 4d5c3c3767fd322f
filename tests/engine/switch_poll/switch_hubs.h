#pragma once
// The hubs the hub poll's tests play, each a short description that switch_agents.h turns into
// an agent's data (switch_hubs.cpp says what each is): the agent tests' small hub, the peer tests'
// three hubs, and the agents of the forwarding tests that differ from the lab (Q-BRIDGE only, both
// tables, no interface counts, bridge ports apart from interfaces, no bridge-port map, more
// interfaces than a hub keeps).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/switch_poll/switch_agents.h"

namespace kestrin::testing {

inline constexpr char kMacA[] = "00:1b:21:0a:00:01";
inline constexpr char kMacB[] = "00:1b:21:0a:00:02";
inline constexpr char kMacC[] = "00:1b:21:0a:00:03";
inline constexpr char kMacD[] = "00:1b:21:0a:00:04";

// VLAN interfaces of the stack hub, numbered ahead of its ports.
inline constexpr int kStackVlans = 280;

// Ports whose ifIndex lies apart from their bridge port: bridge port p is ifIndex 10100 + p.
std::vector<SimPort> Ports(int count);
SimHub SmallHub();
// The bridge port of each of the small hub's MACs.
inline const std::map<std::string, uint16_t> kSmallHubPorts = {
    {"00:1b:21:00:00:01", 1}, {"00:1b:21:00:00:02", 2}, {"00:1b:21:00:00:03", 3}};
SimHub QOnlyHub();
SimHub BothTablesHub();
SimHub BareHub();
SimHub CrossedHub();
SimHub NoTableHub();
SimHub NoMapHub();
SimHub NumberedPortsHub(bool listsBridgePorts);
SimHub UnknownPortHub();
SimHub StackHub();
SimHub HubA();
SimHub HubB();
SimHub HubC();

}  // namespace kestrin::testing
