#pragma once
// The stored devices that full lists give up for new devices that answered. device_list.all and
// alert_dev.List are bounded (by records and by bytes), and a flood of made-up MACs may fill them;
// a new device that answered (it may be an intruder) must still find room in both. The devices
// given up are those seen in one search only and silent since, the oldest first, and each is given
// up by both lists at once, with its files: files are named by the MAC alone, and a device must not
// keep its alert record while its name file goes, nor the reverse. A device that this search saw
// (any entry of the device table with its MAC) gives up nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/alert_device_record.h"
#include "common/device_list_record.h"
#include "common/stored_device_index.h"

namespace kestrin {

// A stored device that may be given up: every record of its MAC in both lists.
struct GiveWayCandidate {
  StoredDeviceKey device;  // its MAC
  uint32_t firstSeen = 0;  // the earliest of its records
  size_t listRecords = 0;  // its records in device_list.all
  size_t alertBytes = 0;   // the bytes of its records in alert_dev.List
};

// The stored devices that may be given up: no entry of the device table holds their MAC, every
// record of theirs in device_list.all (`listed`) is seen once and silent since
// (StoredDeviceSilentOnce) and no hub's own, and every alert record of theirs among `alerts` is
// one that `alertGivable` marks. The oldest first (by first seen, then by MAC).
std::vector<GiveWayCandidate> GiveWayCandidates(const std::vector<DeviceListRecord>& listed,
                                                const std::vector<AlertRecord>& alerts,
                                                const std::vector<bool>& alertGivable);

// The candidates given up, taken in their order while a list still lacks room: the device list
// `recordsNeeded` records, the alert list `bytesNeeded` bytes. A candidate is taken only when it
// makes room that a list still lacks.
std::vector<StoredDeviceKey> GiveWayChoose(const std::vector<GiveWayCandidate>& candidates,
                                           size_t recordsNeeded, size_t bytesNeeded);

// How many records of device_list.all (`listedCount` records, found by `listed`) the new devices
// of the table that answered lack, placed as the device list write places them: the new devices
// in table order take the room there is, and each one that answered and finds none takes the
// record of a device given up.
size_t DeviceListPlacesNeeded(const StoredDeviceIndex& listed, size_t listedCount);

}  // namespace kestrin
