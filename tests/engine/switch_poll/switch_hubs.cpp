#include "tests/engine/switch_poll/switch_hubs.h"

#include "engine/switch_poll/switch_oids.h"

namespace kestrin::testing {

// A 4-port hub with three hosts on bridge ports 1 to 3 (ifIndex 101..104), two of them in its ARP
// table.
SimHub SmallHub() {
  SimHub hub;
  for (uint32_t i = 1; i <= 4; ++i) hub.ports.push_back({100 + i, i, 6, "", 0, 0, 0});
  hub.hosts = {{"00:1b:21:00:00:01", 1, "198.18.9.11", 101},
               {"00:1b:21:00:00:02", 2, "", 101},
               {"00:1b:21:00:00:03", 3, "198.18.9.13", 101}};
  return hub;
}

// Ports whose ifIndex lies apart from their bridge port: bridge port p is ifIndex 10100 + p.
std::vector<SimPort> Ports(int count) {
  std::vector<SimPort> ports;
  for (int p = 1; p <= count; ++p) {
    ports.push_back({uint32_t(10100 + p), uint32_t(p), 6, "ge" + std::to_string(p), 0, 0, 0});
  }
  return ports;
}

// Two VLANs: A learnt in both on one port, B in both on two ports, C in the second only.
SimHub QOnlyHub() {
  SimHub hub;
  hub.ports = Ports(4);
  hub.hosts = {{kMacA, 0, "198.18.31.1", 10101}};  // in the ARP table only
  hub.qRows = {{1, kMacA, 2}, {20, kMacA, 2}, {1, kMacB, 3}, {20, kMacB, 4}, {20, kMacC, 1}};
  return hub;
}

// BRIDGE-MIB's table knows A on port 1 and B on port 2; Q-BRIDGE's has A on port 3, B on 2
// again, and D that the other lacks.
SimHub BothTablesHub() {
  SimHub hub;
  hub.ports = Ports(4);
  hub.hosts = {{kMacA, 1, "", 1}, {kMacB, 2, "", 1}};
  hub.qRows = {{1, kMacA, 3}, {1, kMacB, 2}, {1, kMacD, 4}};
  return hub;
}

// An access point's agent: no ifNumber, no ifIndex column, no dot1dBasePort column; its
// interfaces show in ifDescr's index, its bridge ports in dot1dBasePortIfIndex's.
SimHub BareHub() {
  SimHub hub;
  hub.ports = {{5, 1, 71, "", 0, 0, 0}, {6, 2, 6, "", 0, 0, 0}, {7, 3, 6, "", 0, 0, 0}};
  hub.missingColumns = {oid::kIfNumber, oid::kIfIndex, oid::kBasePort};
  hub.hosts = {{kMacA, 1, "", 1}, {kMacB, 3, "", 1}};
  return hub;
}

// Bridge ports run backwards against the interfaces: a swap of the two numbers shows.
SimHub CrossedHub() {
  SimHub hub;
  hub.ports = {{10101, 4, 6, "ge1", 0, 0, 0},
               {10102, 3, 6, "ge2", 0, 0, 0},
               {10103, 2, 6, "ge3", 0, 0, 0},
               {10104, 1, 6, "ge4", 0, 0, 0}};
  hub.hosts = {{kMacA, 1, "198.18.34.1", 10104}, {kMacB, 4, "", 1}, {kMacC, 2, "", 1}};
  return hub;
}

SimHub NoTableHub() {
  SimHub hub;
  hub.ports = Ports(2);
  return hub;
}

SimHub NoMapHub() {
  SimHub hub;
  hub.ports = Ports(2);
  hub.missingColumns = {oid::kBasePort, oid::kBasePortIfIndex};
  hub.hosts = {{kMacA, 1, "", 1}, {kMacB, 2, "", 1}};
  return hub;
}

// A switch whose agent has no dot1dBasePortIfIndex and numbers most bridge ports as their
// interfaces: bridge ports 1..3 are ifIndex 1..3, while the uplink (ifIndex 50) is bridge port 7.
// A is on port 1, B on port 3, C behind the uplink, D on bridge port 50, which the agent does not
// list but which is an interface's number.
SimHub NumberedPortsHub(bool listsBridgePorts) {
  SimHub hub;
  hub.ports = {{1, 1, 6, "ge1", 0, 0, 0},
               {2, 2, 6, "ge2", 0, 0, 0},
               {3, 3, 6, "ge3", 0, 0, 0},
               {50, 7, 6, "uplink", 0, 0, 0}};
  hub.missingColumns = {oid::kBasePortIfIndex};
  if (!listsBridgePorts) hub.missingColumns.push_back(oid::kBasePort);
  hub.hosts = {{kMacA, 1, "", 1}, {kMacB, 3, "", 1}, {kMacC, 7, "", 1}, {kMacD, 50, "", 1}};
  return hub;
}

// BRIDGE-MIB's table has A and B on port 0 (the port not learnt) and C on port 2; Q-BRIDGE's has
// A on port 3, C on port 4, and D on port 0 in one VLAN and on port 4 in another.
SimHub UnknownPortHub() {
  SimHub hub;
  hub.ports = Ports(4);
  hub.hosts = {{kMacC, 2, "", 1}};
  for (const char* mac : {kMacA, kMacB}) {
    hub.extra.push_back(oid::kFdbAddress + MacArcs(mac) + "|4x|" + MacHex(mac));
    hub.extra.push_back(oid::kFdbPort + MacArcs(mac) + "|2|0");
  }
  hub.qRows = {{1, kMacA, 3}, {1, kMacC, 4}, {1, kMacD, 0}, {20, kMacD, 4}};
  return hub;
}

// A routing stack of two members: 280 VLAN interfaces numbered ahead of the ports, then 24 ports
// per member with the member's ifIndex range (1001.., 2001..) and bridge ports of their own
// (101.., 201..), and a link aggregate on bridge port 300: 329 interfaces, more than the 300 a
// hub keeps. A is on the first member, B on the last port of the second, C behind the aggregate.
SimHub StackHub() {
  SimHub hub;
  for (int v = 1; v <= kStackVlans; ++v)
    hub.ports.push_back({uint32_t(v), 0, 136, "Vlan" + std::to_string(v), 0, 0, 0});
  for (uint32_t member : {1u, 2u}) {
    for (uint32_t p = 1; p <= 24; ++p) {
      hub.ports.push_back({member * 1000 + p, member * 100 + p, 6,
                           "Gi" + std::to_string(member) + "/0/" + std::to_string(p), 0, 0, 0});
    }
  }
  hub.ports.push_back({5001, 300, 161, "Po1", 0, 0, 0});
  hub.hosts = {{kMacA, 101, "", 1}, {kMacB, 224, "", 1}, {kMacC, 300, "", 1}};
  return hub;
}

SimHub HubA() {
  SimHub hub;
  hub.ports = {{1, 1, 6, "ge1", 5000000000ull, 7, 0},
               {2, 2, 6, "ge2", 100, 200, 0},
               {3, 3, 6, "ge3", 0, 0, 0},
               {1001, 0, 53, "vlan1", 0, 0, 0}};
  hub.hosts = {{"00:1b:21:00:00:01", 1, "198.18.5.11", 1},
               {"00:1b:21:00:00:02", 2, "", 1},
               {"00:1b:21:00:00:03", 3, "198.18.5.13", 1}};
  return hub;
}

SimHub HubB() {
  SimHub hub = HubA();
  hub.highCapacity = false;
  hub.hosts = {{"00:1b:21:00:01:01", 1, "198.18.6.11", 1}};
  return hub;
}

SimHub HubC() {
  SimHub hub;
  for (uint32_t i = 1; i <= 6; ++i) hub.ports.push_back({i, i, 6, "", 0, 0, 0});
  hub.missing = {std::string(oid::kIfType) + ".5"};
  hub.hosts = {{"00:1b:21:00:02:01", 2, "198.18.7.12", 1}, {"00:1b:21:00:02:06", 6, "", 1}};
  return hub;
}

}  // namespace kestrin::testing
