#pragma once
// The hub poll: every recognised hub with an agent polled once, and what the hubs report turned
// into the per-hub files, the hubs' counts and new devices for the MACs found on access ports.

#include <cstdint>

#include "engine/snmp/snmp_request.h"

namespace kestrin {

// Polls the recognised real hubs of the switch table. scanTime is the search's start (or the
// time of the manager's request) in seconds since 2000-01-01 local time; with noLink set (the
// manager's poll of one hub, which runs no search phase) the linked-device records keep the names
// stored for their MACs (LinkNamesCarry), and a device the poll finds no address for keeps the one
// the hub's forwarding file holds, else the one the device list holds. 0, or 1 when the SNMP
// session cannot be opened (nothing polled or written). The caller holds DataLock.
int SwitchPollScan(uint32_t scanTime, uint32_t noLink);

// The poll's session callback: a request left unanswered is logged with the hub's address.
int SnmpApiCallback4(const SnmpCallbackArgs& args);

// Marks the one hub whose switch number is `switchNumber` for a poll of its own (the manager's
// request after it switched a port) and no other; every hub's request state starts again, but a
// hub the last search found answering only SNMPv1 is still asked in v1. The caller holds
// DataLock and the switch table's lock.
void SwitchPollOneMark(uint32_t switchNumber);

}  // namespace kestrin
