#pragma once
// The search's main result: the devices that are not registered. Counts the devices of the search,
// applies the site's white list to them, marks the hubs on which new devices appeared, and
// rewrites alert_dev.List from this search's alert devices merged with the alert records stored
// earlier: one record per device, found by its MAC (the record of the device's id where a MAC has
// several: older searches added one per search for a device that a full device list left out).
// The alert devices of device_list.all that the list lacks (stored while it could not be read or
// written) come back into it. A new device is one that neither list holds. Runs on the search
// thread under DataLock, after the classification and before the device list is written.
//
// An alert list that exists but cannot be read whole (larger than the engine reads, unreadable,
// damaged) is left as it is and the log says why: rewriting it from this search's devices would
// lose every alert device it holds. One cut short at its end keeps its whole records
// (AlertListRead). Full lists still take every new device that answered (DeviceAnswered): the
// oldest devices seen once and silent since are given up by both lists at once, one choice for the
// two (lists_give_way.h, SearchGivenUp), which the device list write carries out after it.
// SearchListStates says how the list ended.

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/alert_device_record.h"
#include "common/white_list_file.h"
#include "engine/core/device_table.h"

namespace kestrin {

void AlertListBuild();

// The alert record head and texts of a device as this search sees it.
AlertRecord AlertRecordOf(const DeviceEntry& device);

// Tries the white list's lines (found by `index`) on a device whose registration state is 0: the
// first matching line white-lists it (state 1, white-listed at `now`) and may name its
// administrator. True when it matched.
bool WhiteListTry(DeviceEntry& device, const std::vector<std::string_view>& lines,
                  const WhiteListIndex& index, uint32_t now);

// The administrator that the first line matching a device names, given to the device; a line that
// names none leaves the device's as it is.
void WhiteListAdministratorTake(DeviceEntry& device, const std::vector<std::string_view>& lines,
                                const WhiteListIndex& index);

}  // namespace kestrin
