#pragma once
// The search's own work on the switch and device tables between the phases: resetting the hubs'
// per-search fields, handing the stored-address ping answers to the devices, the devices' times
// and ids, the hubs' alert summary, the marks of the devices for the UNIX-banner and
// host-resource phases, and the hubs' alive counts and model texts. All run on the search thread
// under DataLock.

#include <cstdint>
#include <string_view>

#include "engine/core/device_table.h"

namespace kestrin {

// Start of a search, for every hub: SNMP retries at least 1 and time-out at least 200; the
// highest deltas of the last search become the previous ones; the alive count unknown (0xFFFF);
// the other fields of one search cleared (answers, request state, how its poll ended, alerts,
// texts, busiest ports).
void SearchHubsReset();

// Gives each answer of the stored-address ping to the first device, not excluded, with the same
// address: the device's ICMP marks take the answer, and an answer makes it alive. Each entry
// goes to one device only.
void StoredPingAnswersCopy();

// Every device of the table is of this search: search time, first and last seen the start time,
// and the device id (index + start time + kDeviceIdBase).
void DeviceSearchTimesSet(uint32_t startTime);

// The hub alert summary of this search (kSummary* bits): a recognised hub with health (traffic)
// monitoring on and a health (traffic) alert. `mailSummary` keeps the bits whose mail is on.
void HubAlertSummary(uint8_t* summary, uint8_t* mailSummary);

// Marks (selection mark 5) the devices the UNIX-banner probe asks: not a hub's own entry, not a
// printer or UPS, telnet service slot answered. Returns the number marked.
int UnixBannerMark();

// Marks (selection mark 4) the devices the host-resource poll asks: not a hub's own entry, not a
// printer, UPS or network hardware, answered the SNMP description request. Returns the number
// marked.
int HostResourceMark();

// The OS text that a hub's own device entry takes from the hub's model text: the whole text when
// it fits in 31 characters, else cut before the first double blank below position 31, else before
// the last blank below 31, else after 31 characters (never inside a double-byte character).
size_t OsTextLengthFromModel(std::string_view model);

// For every hub: counts its alive devices learned on exactly one of its ports (not hubs' own
// entries) into the alive count of a recognised hub, and gives the hub's own device entry (its
// bridge MAC) the hub's model text as OS text and system description.
void HubAliveCountsAndModelTexts();

}  // namespace kestrin
