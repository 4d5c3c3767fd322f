#pragma once
// The host-resource sample of a server monitor: one host, on the monitor's own slot session,
// without DataLock, beside the search and the other monitors. Besides the figures and alert bits
// in the monitor's copy of the host's DeviceEntry, a sample keeps the host's snapshot files and
// monthly histories (common/host_resource_files.h) and empties the next month's histories.

#include <cstdint>
#include <string_view>

#include "common/stamp.h"
#include "engine/core/device_table.h"
#include "engine/snmp/snmp_request.h"

namespace kestrin {

// Opens slot `slot`'s session, samples the host of `copy` (its community, or the built-in read
// community when it has none) and closes the session. 0; 1 when the slot's session cannot be
// opened (nothing is sent). The copy is prepared by the caller: zeroed, with the host's MAC,
// address text, community, thresholds, size unit and zeroed tables in hostTables.
int HostResourcePollSlot(uint32_t slot, DeviceEntry& copy);

// The slot sessions' callback: a request left unanswered is logged with the host's address.
int SnmpApiCallback8(const SnmpCallbackArgs& args);

// The sample itself, on the slot's open session: the requests, the alerts, the files. 0, or the
// error of the first failing request (host_resource_poll.h).
int HostResourceSample(uint32_t slot, std::string_view community, DeviceEntry& copy);

// The local time a sample is stamped with; tests set their own.
extern int (*HostSampleClockRead)(StampRecordA* now);

}  // namespace kestrin
