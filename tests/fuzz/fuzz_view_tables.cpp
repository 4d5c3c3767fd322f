// The manager's table loaders over files that any member of the group may have written: a hub's
// ".swh" state file, "alert_dev.List" read with its texts as written, and a device's record of
// "device_list.all" with its ".name.dev". The first byte picks the loader, the rest is the file.
// Every reader must stay inside the bytes, keep its texts within their limits and free of line
// ends, and its table within its capacity; the sorts must keep every row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/switch_history_file.h"
#include "manager/views/alert_table.h"
#include "manager/views/linked_device_view.h"
#include "manager/views/view_sorts.h"

namespace {

using namespace kestrin;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckText(const std::string& text, size_t limit) {
  Check(text.size() <= limit);
  Check(text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
}

void SwitchState(std::span<const uint8_t> bytes) {
  SwitchHistoryState state;
  const bool named = SwitchHistoryParse(bytes, state);
  Check(named == (state.head.switchNumber != 0));
  CheckText(state.model, kSwitchHistoryTextMax);
  CheckText(state.vendor, kSwitchHistoryTextMax);
  if (!named) Check(state.model.empty() && state.vendor.empty());
}

void Alerts(std::span<const uint8_t> bytes, uint8_t order) {
  AlertTable table;
  AlertTableParse(bytes, table);
  Check(table.rows.size() <= kAlertTableCapacity);
  Check(table.rows.size() * kAlertHeadBytes <= bytes.size());
  for (const AlertTableRow& row : table.rows) {
    for (const std::string& text : row.slots) CheckText(text, kAlertTableTextMax);
  }
  const size_t rows = table.rows.size();
  SortAlertTable(table, {.column = static_cast<uint8_t>(order % 8),
                         .descending = (order & 8) != 0,
                         .foldCase = (order & 16) != 0});
  Check(table.rows.size() == rows);
}

void LinkedDevice(std::span<const uint8_t> bytes, uint8_t order) {
  // One device record and its name record, zero-filled where the bytes end.
  DeviceListRecord device{};
  DeviceNameRecord names{};
  if (!bytes.empty()) std::memcpy(&device, bytes.data(), std::min(bytes.size(), sizeof device));
  if (bytes.size() > sizeof device) {
    std::memcpy(&names, bytes.data() + sizeof device,
                std::min(bytes.size() - sizeof device, sizeof names));
  }
  ControlRecord record{};
  record.listDate = static_cast<char>(order & 1 ? '1' : '0');
  record.showLostDevices = order & 2 ? kOptionOff : kOptionOn;
  LinkedDeviceView view;
  LinkedDeviceRowFill(record, device, names, view.rows.emplace_back());
  const size_t limits[kLinkedTextCount] = {23, 23, 39, 47, 31, 15, 39, 79, 39, 47};
  // These texts are copied as the name file holds them, up to their first NUL.
  for (int i = 0; i < kLinkedTextCount; ++i) {
    const std::string& text = view.rows[0].texts[static_cast<size_t>(i)];
    Check(text.size() <= limits[i] && text.find('\0') == std::string::npos);
  }
  view.rows.push_back(view.rows[0]);
  SortLinkedDeviceView(view, {.column = static_cast<uint8_t>(order % 11),
                              .descending = (order & 16) != 0,
                              .foldCase = (order & 32) != 0});
  Check(view.rows.size() == 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t which = data[0];
  const uint8_t order = data[1];
  // A buffer of exactly the file's size, so that any read past it is caught.
  const std::vector<uint8_t> file(data + 2, data + size);
  switch (which % 3) {
    case 0:
      SwitchState(file);
      break;
    case 1:
      Alerts(file, order);
      break;
    default:
      LinkedDevice(file, order);
      break;
  }
  return 0;
}
