#pragma once
// What the hub poll makes of the tables its parsers filled: the MACs seen on more than one hub,
// the hub's bridge MAC when its agent gave none, new devices for MACs on access ports, the
// linked-device records, the addresses passed between hubs and devices, and the device table
// trimmed back to its capacity. Pure work on the poll tables and the device table: no network and
// no files.

#include <cstdint>
#include <span>
#include <vector>

#include "common/switch_port_files.h"
#include "engine/core/switch_entry.h"
#include "engine/switch_poll/switch_mac_index.h"

namespace kestrin {

// The thresholds a device created by the poll starts with (from the settings record).
struct NewDeviceThresholds {
  uint8_t cpu = 0;
  uint8_t memory = 0;
  uint8_t storage = 0;
  uint16_t processes = 0;
};

// The counts the poll stores in a hub's entry.
struct HubPollCounts {
  int forwardingEntries = 0;
  int macPortPairs = 0;  // (MAC, access port) pairs
  int newDevices = 0;
  int accessPorts = 0;
};

// Every forwarding row of an earlier hub of this poll and the first row of the hub being polled
// with the same MAC list each other's switch numbers and count one hub more.
void HubCrossing();

// Sorts the five ports of each of the hub's rows by ifIndex (free places last).
void HubPortsSort();

// Copies each interface's type into its traffic record; returns the number of access ports.
int TrafficTypesCopy();

// When the hub's agent gave no bridge MAC, takes one from the first `accessPorts` interfaces:
// the first interface's MAC when there is at most one access port; that MAC when all of them share
// it; that MAC less one when each has the first MAC plus its position; else none.
void BridgeMacFromInterfaces(SwitchEntry& hub, int accessPorts);

// When the hub's bridge MAC is still unknown (a router registered as a hub has no bridge): the MAC
// the engine's neighbour table gives for the hub's address, which the engine has just reached,
// provided it is one of the hub's interfaces' MACs, so that a LAN host answering ARP for the
// hub's address cannot pass its own MAC off as the hub's.
void BridgeMacFromNeighbours(SwitchEntry& hub);

// Marks the hub's rows whose MAC the device table already holds known. deviceMacs indexes the
// MACs of the device table.
void MarkKnownMacs(const MacIndex& deviceMacs);

// Counts the hub's (MAC, access port) pairs and appends a device for each MAC on an access port
// that the table does not hold, while the table has room (its capacity plus its overflow).
void NewDevicesFromHub(const SwitchEntry& hub, uint32_t scanTime,
                       const NewDeviceThresholds& thresholds, MacIndex& deviceMacs,
                       HubPollCounts& counts);

// One record per distinct MAC of the hub's rows, in their order, MAC only.
void HubLinkRecords(std::vector<LinkRecord>& out);

// A row without an address takes the address of the first row with its MAC that has one, or, when
// its MAC is a registered hub's bridge MAC, the hub's address.
void ForwardingAddressFill();

// A device without an address takes the address of the first forwarding row with its MAC that has
// one (ForwardingAddressFill ran before); a device still without one is marked so.
void DeviceAddressFill();

// Marks devices deleted until at most the table's capacity are left: devices without an address
// first, from the start; then the last devices, whose addresses are cleared.
void DeviceTableTrim();

// A MAC index of the device table's devices (the deleted ones too).
void DeviceMacsIndex(MacIndex& deviceMacs);

}  // namespace kestrin
