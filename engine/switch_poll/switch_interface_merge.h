#pragma once
// Pairs the hub's interface records with the records of its traffic file, so that place i of the
// traffic table and interface record i describe one interface.

#include <span>

#include "common/switch_port_files.h"

namespace kestrin {

// Takes the traffic file's records (fewer than kTrafficRecordCount, or none, when the file was
// missing or short: the rest start free) into the poll's traffic table, and clears their seen
// marks and alert words; the exclusions stay.
void TrafficTableLoad(std::span<const TrafficPortRecord> fileRecords);

// Whether the hub's agent maps any bridge port to its interface (dot1dBasePortIfIndex).
bool HubHasBridgePortMap();

// After the interface walks: gives each interface record its bridge port (where the agent has no
// bridge-port map, the bridge port that equals its ifIndex, as such agents number them); marks the
// traffic records of interfaces still present seen, frees the others and gives each new interface a
// free record marked new; sorts both tables by ifIndex; and gives each record its port name (its
// ifName, else one blank).
void SwitchInterfacesMerge();

}  // namespace kestrin
