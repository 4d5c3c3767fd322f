#pragma once
// The alert table: the alert devices of "alert_dev.List" in the data folder, in the file's order
// until sorted, each with the 296-byte head of its record and its seven texts as written (a text
// the device has none of reads "--------", and the last one keeps the record's end mark "#----#").
// The alert list and the alert detail show it.
//
// It is built on the GUI thread, or aside on another thread and then handed to the GUI thread
// whole: the load reads nothing but its arguments.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/alert_device_record.h"

namespace kestrin {

// The most records the table keeps, and the most bytes of the file it reads: as many records of
// the longest the engine writes (a list of long names passes 4 MiB with fewer than 3,500).
inline constexpr size_t kAlertTableCapacity = 6168;
inline constexpr uint32_t kAlertTableReadMax = kAlertTableCapacity * kAlertRecordMaxBytes;
static_assert(kAlertTableReadMax <= kAlertListMaxBytes);
// The longest text of a record the table keeps.
inline constexpr size_t kAlertTableTextMax = 511;

// head: the record's first 296 bytes in a zeroed DeviceListRecord; slots: the texts of $1..$7.
using AlertTableRow = AlertRecord;

struct AlertTable {
  std::vector<AlertTableRow> rows;
};

// Rebuilds `table` from a file's bytes (unsorted). Fewer than kAlertListMinBytes give an empty
// table. Records are read while a whole head remains; a length below the head's ends the walk,
// and so does a record whose length reaches to or past the end of the bytes, after it is read
// with the text there is (none for a bare head). Each text runs from its marker to the next
// marker, CR, LF or NUL and is cut to kAlertTableTextMax bytes without splitting a double-byte
// character; at most kAlertTableCapacity records are kept.
void AlertTableParse(std::span<const uint8_t> file, AlertTable& table);

// Rebuilds `table` from the first kAlertTableReadMax bytes of "alert_dev.List" in
// `projectFolder`. A missing or unreadable file gives an empty table.
void AlertTableLoad(const std::u16string& projectFolder, AlertTable& table);

}  // namespace kestrin
