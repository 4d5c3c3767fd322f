#pragma once
// Making alert devices regular: their records leave "alert_dev.List" (data folder) and their
// records in "device_list.all" (installation folder) are marked regular (registration byte 2)
// with the time of the change. The engine writes both files too, during a search and when it
// applies the white list, so each one is changed under its writers' lock from before it is read
// until it has been replaced (common/record_file.h, RecordFileUpdate): a writer of the engine that
// comes meanwhile waits, and nothing it wrote before is lost. The alert list's lock is taken
// first and held while the device list changes, and the alert list changes only once the device
// list did.

#include <cstdint>
#include <span>
#include <string>

#include "common/device_list_record.h"

namespace kestrin {

// An alert list shorter than this holds no record to make regular.
inline constexpr uint32_t kAlertClearMinBytes = 340;

struct AlertClearFiles {
  std::u16string alertList;   // "alert_dev.List"
  std::u16string deviceList;  // "device_list.all"
};

// Drops the alert records whose device (id and MAC) is among `keys`, keeping the others (and any
// damaged tail) byte for byte and in order, and deletes the alert list when none remains; marks
// the dropped devices regular at `now` (seconds since 2000) in the device list, each record of the
// same id and MAC. The MAC keeps apart devices to which lists written before ids were checked
// against the stored list gave one id. Returns the number of
// records dropped (0: nothing changed, also when the alert list is missing or shorter than a
// record), or the negative code of the file that could not be changed, with its Windows error in
// *errOut and *deviceListFailed telling which file it was; then the alert list is as it was. Each
// file is read up to the bound that the engine reads it to (kAlertListMaxBytes,
// kDeviceListMaxBytes); a longer one is left alone (-8, error 122).
int AlertDevicesClear(const AlertClearFiles& files, std::span<const StoredDeviceKey> keys,
                      uint32_t now, uint32_t* errOut, bool* deviceListFailed = nullptr);

}  // namespace kestrin
