#pragma once
// The counters of one search and the hubs on which it saw new alert devices. The search sets the
// three table counts; the alert list build counts the other seven and fills the hub list; both
// are reset at the start of every search. Network_Scanner reads them after the search thread has
// ended and sends the counters in the end notice (bytes 48..87 of the message, in this order).
//
// Written only by the search thread under DataLock; read by Network_Scanner between searches.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/device_list_record.h"
#include "engine/core/switch_entry.h"

namespace kestrin {

struct SearchCounters {
  uint32_t registeredHubs;    // entries of the switch table
  uint32_t recognisedHubs;    // hubs whose agent answered, and the virtual hubs
  uint32_t devices;           // entries of the device table
  uint32_t newlyWhiteListed;  // devices white-listed in this search
  uint32_t knownDevices;      // devices found in the stored device list
  uint32_t alertDevices;      // alert devices in total
  uint32_t countedDevices;    // devices neither a hub's own entry nor marked deleted
  uint32_t newDevices;        // devices never stored before
  uint32_t newAlertDevices;   // new devices that are alert devices
  uint32_t withoutAddress;    // devices without an IPv4 address
};
static_assert(sizeof(SearchCounters) == 40);
static_assert(offsetof(SearchCounters, newlyWhiteListed) == 12);
static_assert(offsetof(SearchCounters, withoutAddress) == 36);

extern SearchCounters SearchCounts;

// The kPhase* bits (common/probe_faults.h) of the phases of the last search that failed as a
// whole; the end notice carries them.
extern uint32_t SearchFailedPhases;

// The devices that the SNMP description sweep of the last search asked and that gave no answer:
// devices without an SNMP agent, as most of a site's are. The search's end line counts them; none
// is logged on its own.
extern uint32_t SearchSnmpSilentDevices;

// The kList* bits (common/list_states.h) of the stored lists after the last search; the end notice
// carries them and the new-alert mail names the full ones.
extern uint32_t SearchListStates;

// The stored devices that the full lists give up in this search for new devices that answered,
// oldest first: one choice for device_list.all and alert_dev.List, made by the alert list build
// (engine/store/lists_give_way.h), which writes the alert list without them, and carried out by the
// device list write, which gives their records to the new devices, takes out those left over, and
// deletes their files once both lists are written without them. Nothing is given up unless the
// alert list build chose (it leaves an alert list it cannot read alone).
struct SearchGiveWay {
  bool chosen = false;            // the alert list build chose
  bool alertListWritten = false;  // and wrote the alert list without them
  std::vector<StoredDeviceKey> devices;
};
extern SearchGiveWay SearchGivenUp;

// ", "-joined names of the failed phases, for the engine's log: " ICMP echo (...), ...".
std::u16string SearchPhaseFailureNames(uint32_t failedPhases);

// The switch numbers of the hubs on which new alert devices were seen in this search, ended by a
// 0 entry: room for every hub of the switch table and the end mark.
extern std::array<uint32_t, kSwitchTableCapacity + 1> NewAlertSwitchList;

// Adds a switch number to NewAlertSwitchList unless it is there or the list is full.
void NewAlertSwitchAdd(uint32_t switchNumber);

// Start of a search: every counter 0, the hub list empty, nothing given up.
void SearchCountersReset();

}  // namespace kestrin
