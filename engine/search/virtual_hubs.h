#pragma once
// The devices of the virtual hubs (hubs registered without an SNMP agent): each hub's subnet is
// pinged and this host's ARP table harvested for it before the hubs are polled; after the poll
// the harvest is merged into the device table by MAC. Run by the search thread under DataLock.

#include <cstdint>

namespace kestrin {

// Subnets with this many host addresses or more are neither pinged nor harvested.
inline constexpr uint32_t kVirtualHubMaxRange = 2000;

// The range of a hub's subnet that is pinged: first up to, not including, end (host order).
// False when the subnet is empty or too wide.
bool VirtualHubRange(uint32_t addressHost, uint32_t maskHost, uint32_t* first, uint32_t* end);

// Forgets the previous search's harvest (start of a search).
void VirtualHubHarvestReset();

// For every virtual hub whose subnet is narrow enough: pings the subnet and harvests this host's
// ARP table for it, through the search's phase table. The harvests of all hubs are kept for
// VirtualHubHarvestMerge. Stops early once the search is aborted. Returns false when a range's
// echo socket could not be opened (the subnet was then not pinged).
bool VirtualHubsPing();

// Merges the harvest into the device table. A device already in the table (found by a hub's
// forwarding table) takes its harvest entry by MAC and, when it has no address yet, the entry's
// address. The entries left over become new devices of their own hub, but only when all of them
// fit below the table's capacity; each virtual hub then gets its own LINK file of the devices it
// brought and its own counts. Returns the number of devices added.
int VirtualHubHarvestMerge(uint32_t searchTime);

}  // namespace kestrin
