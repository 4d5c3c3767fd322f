#pragma once
// The hub poll: every recognised hub with an agent polled once, and what the hubs report turned
// into the per-hub files, the hubs' counts and new devices for the MACs found on access ports.

#include <cstdint>

namespace kestrin {

// Polls the recognised real hubs of the switch table. scanTime is the search's start (or the
// time of the manager's request) in seconds since 2000-01-01 local time; with noLink set the
// linked-device files are left alone. 0, or 1 when the SNMP session cannot be opened (nothing
// polled or written). The caller holds DataLock.
int SwitchPollScan(uint32_t scanTime, uint32_t noLink);

}  // namespace kestrin
