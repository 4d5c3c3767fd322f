#pragma once
// Hubs as snmpsim plays them: the .snmprec text of a hub with its interfaces, bridge ports,
// forwarding database and ARP table, written from a short description of the hub.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestrin::testing {

class FakeSnmpAgent;

struct SimPort {
  uint32_t ifIndex = 0;
  uint32_t bridgePort = 0;  // 0: not a bridge port
  int ifType = 6;
  std::string name;  // ifName; empty: none
  uint64_t inOctets = 0;
  uint64_t outOctets = 0;
  uint32_t inErrors = 0;
};

struct SimHost {
  std::string mac;  // "00:1b:21:0a:0b:0c"
  uint32_t bridgePort = 0;
  std::string address;  // empty: not in the ARP table
  uint32_t arpIfIndex = 1;
};

// One row of Q-BRIDGE's forwarding database: the MAC learnt in FDB `fdbId` on `bridgePort`.
struct SimQRow {
  uint32_t fdbId = 1;
  std::string mac;
  uint32_t bridgePort = 0;
};

struct SimHub {
  std::string sysDescr = "Kestrin sim hub";
  std::vector<SimPort> ports;
  std::vector<SimHost> hosts;
  std::string bridgeMac = "02:4b:00:00:00:01";
  bool highCapacity = true;  // ifHCInOctets and ifHCOutOctets
  // Objects the agent leaves out, e.g. "1.3.6.1.2.1.2.2.1.3.5" to fail a GET, and whole columns
  // or objects it does not have, e.g. "1.3.6.1.2.1.2.2.1.1" (ifIndex).
  std::vector<std::string> missing;
  std::vector<std::string> missingColumns;
  // The forwarding database in Q-BRIDGE's table, beside or instead of BRIDGE-MIB's (hosts on
  // bridge port 0 are in no BRIDGE-MIB row).
  std::vector<SimQRow> qRows;
  // snmpsim's delay variation on every dot1dTpFdbPort row, e.g. "wait=2,deviation=1" (ms).
  std::string fdbPortDelay;
  // Further lines, "oid|tag|value".
  std::vector<std::string> extra;
};

// The hub's .snmprec text, its lines in OID order as snmpsim expects them.
std::string HubSnmprec(const SimHub& hub);

// Puts the objects of a .snmprec text ("oid|tag|value") into the in-process agent double, for
// the cases snmpsim cannot play.
void LoadSnmprec(FakeSnmpAgent& agent, const std::string& text);

// Lines sorted by their OIDs, arc by arc.
std::string SortedSnmprec(const std::vector<std::string>& lines);

// "00:1b:21:0a:0b:0c" as snmprec hex ("001b210a0b0c") and as OID arcs (".0.27.33.10.11.12").
std::string MacHex(const std::string& mac);
std::string MacArcs(const std::string& mac);

}  // namespace kestrin::testing
