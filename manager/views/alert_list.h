#pragma once
// The rows of the list pane's alert list: one row per record of the alert table, in table order,
// with the device's OS as a text and a picture, and the look of a new device's row.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "common/device_list_record.h"
#include "manager/views/alert_table.h"

namespace kestrin {

enum AlertListColumn : int {
  kAlertColumnAddress,
  kAlertColumnScanId,
  kAlertColumnOs,
  kAlertColumnMac,
  kAlertColumnCount,
  kAlertColumnFirstSeen,
  kAlertColumnLastSeen,
  kAlertColumnTotal,
};

struct AlertListRow {
  uint32_t deviceKey = 0;
  StoredDeviceKey storedKey;  // the device the row stands for: its id and its MAC
  int osIconId = 0;
  int scanIconId = 0;
  bool newDevice = false;  // new to the list in the latest search
  std::array<std::u16string, kAlertColumnTotal> texts;
};

// The picture of a device's OS by its class type and sub-type. The OS's text is the one every
// device list shows (OsShownText, manager/views/list_texts.h).
int AlertOsIcon(uint8_t type, uint8_t subtype);

AlertListRow AlertListRowOf(const AlertTableRow& record);
std::vector<AlertListRow> AlertListRows(const AlertTable& table);

// How the alert list and the linked-device list draw a row: new devices in bold (and red) while
// the settings record highlights them; every other row in the medium weight and black.
struct RowLook {
  bool bold = false;
  bool red = false;
};
RowLook NewDeviceLook(const ControlRecord& record, bool newDevice);

// Backgrounds of the rows: white on even rows, this grey on odd rows (0x00BBGGRR).
inline constexpr uint32_t kOddRowColour = 0x00DCDCDC;
inline constexpr uint32_t kNewDeviceTextColour = 0x000000FF;  // RGB(255, 0, 0)

}  // namespace kestrin
