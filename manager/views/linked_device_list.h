#pragma once
// The rows of the info pane's linked-device list: one row per device of the linked-device view
// (after its sort), with its state, OS and white-list pictures.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "manager/views/linked_device_view.h"

namespace kestrin {

enum LinkedListColumn : int {
  kLinkedColumnState,
  kLinkedColumnAddress,
  kLinkedColumnOs,
  kLinkedColumnHostName,
  kLinkedColumnAdministrator,
  kLinkedColumnMac,
  kLinkedColumnVendor,
  kLinkedColumnComputerName,
  kLinkedColumnDomain,
  kLinkedColumnDate,
  kLinkedColumnServices,
  kLinkedColumnCount,
};

struct LinkedListRow {
  uint32_t deviceKey = 0;
  StoredDeviceKey storedKey;  // the device the row stands for: its id and its MAC
  int stateIconId = 0;
  int osIconId = 0;         // in the address column
  int whiteListIconId = 0;  // in the OS column
  bool newDevice = false;
  bool diskReports = false;  // the address column is drawn white on dark grey
  bool printerOrUps = false;
  std::array<std::u16string, kLinkedColumnCount> texts;
};

LinkedListRow LinkedListRowOf(const LinkedDeviceRow& device, const ControlRecord& record);
std::vector<LinkedListRow> LinkedListRows(const LinkedDeviceView& view,
                                          const ControlRecord& record);

// The colours of the address cell of a device with disk reports (0x00BBGGRR).
inline constexpr uint32_t kDiskReportCellColour = 0x00646464;  // RGB(100, 100, 100)

// Whether the device is a printer or a UPS: its details open in the printer dialog.
bool IsPrinterOrUps(uint8_t osType);

}  // namespace kestrin
