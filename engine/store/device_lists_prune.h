#pragma once
// Bringing the two device lists (device_list.all and alert_dev.List) in line with a removed group,
// a removed hub or a moved hub.

#include <cstdint>

namespace kestrin {

// What was changed.
enum DeviceListsPruneMode : int {
  kPruneGroupRemoved = 1,
  kPruneHubRemoved = 2,
  kPruneHubMoved = 3,
};

// Group removed (its id in `groupId`): its devices are dropped, and every other device loses the
// switch numbers of the group's hubs (taken from EngineSettings, which still holds the group)
// from its list of hubs. Hub removed (`switchNumber`): its devices are dropped, and every other
// device loses its number. Hub moved (`switchNumber` from `groupId` to `newGroupId`): its devices
// of the old group take the new group; nothing is dropped. A dropped device of device_list.all
// also loses its per-device files. A list changes only when one of its records does; it is
// replaced whole, or deleted when no record remains. A list that cannot be read is left as it is.
// The caller holds DataLock.
void DeviceListsPrune(int mode, uint16_t groupId, uint16_t switchNumber, uint16_t newGroupId);

}  // namespace kestrin
