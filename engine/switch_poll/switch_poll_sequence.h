#pragma once
// The poll of one recognised hub: one exchange at a time on the shared session, asked and waited
// for by the polling thread, whose rows its parsers store. The order: the bridge MAC, the address
// table, the bridge ports and interfaces, the per-port columns and counters, the default gateway,
// the forwarding database, the ARP table, Cisco's per-VLAN databases and the health values.

#include <cstdint>
#include <string_view>

#include "engine/snmp/snmp_request.h"

namespace kestrin {

// Polls the hub at table position `switchIndex` with `community` into the poll tables, after
// SwitchPollHubBegin and with the hub's traffic records loaded. Returns its PollStepError: 0 when
// every step succeeded, else the failing step's base plus its cause. The shared session is open.
uint32_t SwitchPollSequence(int switchIndex, std::string_view community);

}  // namespace kestrin
