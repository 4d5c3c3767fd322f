#pragma once
// The orders of the view tables: each table sorted in place by the column the user chose and
// that column's direction, and the newest-first order of the history views.
//
// Every sort is stable and takes O(n log n): rows whose keys (and tie-break keys) are equal keep
// the order they had, which is the order of the files they came from after a build. Descending
// puts the larger key first and breaks ties by the tie-break key, also descending. A column
// without a key leaves the table as it is.
//
// Text keys compare as unsigned bytes, or, when the settings record says names are compared
// without case, with the ASCII letters folded to upper case; the two bytes of a Shift_JIS
// double-byte character are never folded.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "common/control_record.h"
#include "common/scan_log_record.h"
#include "common/view_files.h"
#include "manager/views/alert_table.h"
#include "manager/views/linked_device_view.h"
#include "manager/views/switch_status_table.h"

namespace kestrin {

struct SortOrder {
  uint8_t column = 0;
  bool descending = false;
  bool foldCase = false;      // the settings record's name comparison is '1'
  bool byUpdateDate = false;  // the settings record's list date is not '0' (switch list)
};

// The order the view state and the settings record give each table: its sort column with that
// column's direction byte.
SortOrder SwitchSortOrder(const ViewStateBlock& view, const ControlRecord& record);
SortOrder AlertSortOrder(const ViewStateBlock& view, const ControlRecord& record);
SortOrder LinkedSortOrder(const ViewStateBlock& view, const ControlRecord& record);

// Keys by column; ties by switch number.
//   switch list: 2 address (as a number), 6 ports, 7 linked devices, 8 last updated (first
//   detected while the lists show detection dates), any other column the hub name.
void SortSwitchStatusTable(SwitchStatusTable& table, const SortOrder& order);
// 0 address, 1 scan id (ties by address), 2 OS text, 3 MAC (no tie-break), 4 update count,
// 5 first detected, 6 last updated; ties by scan id.
void SortAlertTable(AlertTable& table, const SortOrder& order);
// 1 address, 2 OS text, 3 DNS name, 5 MAC (no tie-break), 7 NetBIOS name, 8 domain, 9 shown
// date; ties by scan id. Columns 0, 4, 6 and 10 have no key.
void SortLinkedDeviceView(LinkedDeviceView& view, const SortOrder& order);

// Compares two texts as the sorts do: negative, 0 or positive.
int SortTextCompare(std::string_view a, std::string_view b, bool foldCase);

// Newest first: descending by the row's first u32 (a scan id, seconds since 2000), stable.
template <class Row>
void SortNewestFirst(std::span<Row> rows) {
  static_assert(std::is_trivially_copyable_v<Row> && sizeof(Row) >= sizeof(uint32_t));
  auto key = [](const Row& row) {
    uint32_t value;
    std::memcpy(&value, &row, sizeof value);
    return value;
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const Row& a, const Row& b) { return key(a) > key(b); });
}

// The search log's records of a month, newest first (the switch history's rows sort the same
// way with SortNewestFirst).
inline void SortScanLogRecords(std::span<ScanLogRecord> records) { SortNewestFirst(records); }

}  // namespace kestrin
