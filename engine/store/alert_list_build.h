#pragma once
// The search's main result: the devices that are not registered. Counts the devices of the search,
// applies the site's white list to them, marks the hubs on which new devices appeared, and
// rewrites alert_dev.List from this search's alert devices merged with the alert records stored
// earlier: one record per device, paired by id and MAC, or by MAC alone for a device that
// device_list.all holds no record of (a full list leaves new devices out, and each search gives
// them new ids). A new device is one that neither list holds. Runs on the search thread under
// DataLock, after the classification and before the device list is written. An alert list that
// exists but cannot be read whole (larger than the engine reads, unreadable, cut short) is left as
// it is and the log says why: rewriting it from this search's devices would lose every alert device
// it holds.

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/alert_device_record.h"
#include "engine/core/device_table.h"

namespace kestrin {

void AlertListBuild();

// The alert record head and texts of a device as this search sees it.
AlertRecord AlertRecordOf(const DeviceEntry& device);

// Tries the white list's lines on a device whose registration state is 0: the first matching line
// white-lists it (state 1, white-listed at `now`) and may name its administrator. True when it
// matched.
bool WhiteListTry(DeviceEntry& device, const std::vector<std::string_view>& lines, uint32_t now);

}  // namespace kestrin
