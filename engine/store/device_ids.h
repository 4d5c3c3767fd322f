#pragma once
// The ids of devices. A device gets its id once, when a search first stores it: its index in the
// search's table plus the search's start time plus kDeviceIdBase. Searches some minutes apart give
// overlapping ranges, and the stored list keeps the devices of months of searches, so a new
// device's id is checked against every stored device, not only against this search's table: the
// alert list and the manager pair records by id (and MAC, StoredDeviceKey).

#include <span>

#include "common/device_list_record.h"

namespace kestrin {

// Gives every new device of the table (stored state kStoredNew) whose id a stored record or
// another device of the table already holds an id that none of them holds: the next above the
// highest one held, or, when no id is left above it, the lowest free one from kDeviceIdBase on.
// Every other id stays as it is; a known device keeps its stored id even when an older list gave
// it to another device too.
void NewDeviceIdsMakeUnique(std::span<const DeviceListRecord> stored);

}  // namespace kestrin
