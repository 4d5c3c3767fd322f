#pragma once
// The latest counters of each printer and values of each UPS, with their daily-marked histories
// that alternate by year (files named in common/counter_history_records.h).

#include "common/stamp.h"
#include "engine/core/device_table.h"

namespace kestrin {

// Rewrites the device's ".prn.now" / ".ups.now" with its current values (the earlier file's
// current values becoming the previous ones) and appends one record to this year's history: a
// day-marked one at the first update of a day, when the day file is renewed, and when the year
// changed, this year's history file (which then holds the year before last) is deleted first.
// Returns the code of the last file write.
int PrinterHistoryUpdate(const DeviceEntry& device);
int UpsHistoryUpdate(const DeviceEntry& device);

// The same at a given local time.
int PrinterHistoryUpdateAt(const DeviceEntry& device, const StampRecordA& now);
int UpsHistoryUpdateAt(const DeviceEntry& device, const StampRecordA& now);

}  // namespace kestrin
