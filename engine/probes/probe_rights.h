#pragma once
// The rights the engine's probes need from the system: an ICMP echo socket (a ping socket, which
// net.ipv4.ping_group_range may allow an ordinary user, else a raw socket: root or CAP_NET_RAW)
// and the right to empty the ARP cache (root or CAP_NET_ADMIN). An engine started as an ordinary
// user lacks them: its searches then ping nothing and keep stale neighbours. The engine looks
// once at start, logs what it lacks and tells the manager in its ready notice
// (common/probe_faults.h).

#include <atomic>
#include <cstdint>
#include <string>

namespace kestrin {

// The kRight* bits of the rights this process lacks; 0 when it has them all.
uint32_t ProbeRightsMissing();

// What ProbeRightsMissing found at the engine's start, for the answers to the manager's state
// question ("I1"), so that a manager started after the engine learns of it too.
extern std::atomic<uint32_t> ProbeRightsMissingAtStart;

// ", "-joined names of the missing rights with what they cost, for the engine's log.
std::u16string ProbeRightsNames(uint32_t missing);

}  // namespace kestrin
