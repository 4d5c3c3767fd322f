#pragma once
// The rows of the info pane's alert detail: sixteen lines of (item, detail) about one alert
// device: the hub it was found on, with the other registered hubs that saw it, then the device's
// ports, addresses, times and names.

#include <array>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "manager/views/alert_table.h"

namespace kestrin {

inline constexpr int kAlertDetailRows = 16;
// The most other hubs a record can name: the slots of its switch number list.
inline constexpr int kAlertHubSlots = 26;

struct AlertDetailRow {
  std::u16string item;
  std::u16string detail;
};

std::vector<AlertDetailRow> AlertDetailRows(const AlertTableRow& record,
                                            const ControlRecord& settings);

}  // namespace kestrin
