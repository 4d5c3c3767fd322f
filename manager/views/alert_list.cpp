#include "manager/views/alert_list.h"

#include "common/os_class.h"
#include "common/win_format.h"
#include "manager/views/list_texts.h"
#include "manager/views/switch_list.h"

namespace kestrin {
namespace {

struct SubtypeIcon {
  uint8_t subtype;
  int iconId;
};

constexpr SubtypeIcon kWindowsIcons[] = {
    {1, 134},  {2, 135},  {3, 135},  {4, 136},  {5, 137},  {6, 137},  {7, 138},
    {8, 139},  {9, 146},  {10, 140}, {11, 141}, {14, 142}, {15, 142}, {18, 143},
    {12, 147}, {13, 147}, {16, 148}, {17, 148}, {19, 149}, {31, 150},
};

constexpr SubtypeIcon kUnixIcons[] = {{0, 155}, {1, 153}, {2, 152}, {3, 154}, {4, 151}};

template <size_t N>
int Lookup(const SubtypeIcon (&icons)[N], uint8_t subtype, int other) {
  for (const SubtypeIcon& entry : icons) {
    if (entry.subtype == subtype) return entry.iconId;
  }
  return other;
}

}  // namespace

int AlertOsIcon(uint8_t type, uint8_t subtype) {
  if (type >= 1 && type <= 5) return Lookup(kWindowsIcons, subtype, 133);
  switch (type) {
    case 10:
      return Lookup(kUnixIcons, subtype, 155);
    case 11:
      return 132;
    case 12:
    case 13:
      return 156;
    case 14:
      return 162;
    case 15:
      return 160;
    case 16:
      return 163;
    default:
      return 131;  // not classified, or a class of no picture
  }
}

AlertListRow AlertListRowOf(const AlertTableRow& record) {
  const DeviceListRecord& head = record.head;
  AlertListRow row;
  row.deviceKey = head.deviceId;
  row.storedKey = StoredDeviceKeyOf(head);
  row.osIconId = AlertOsIcon(head.type, head.subtype);
  row.scanIconId = head.createdNow != 0 ? kIconNeverSearched : kIconNewDevices;
  row.newDevice = head.firstStoredNow != 0;
  auto& texts = row.texts;
  texts[kAlertColumnAddress] = ListFieldText(head.addressText);
  texts[kAlertColumnScanId] = HexIdText(head.registeredAt);
  // The device's OS as the device lists name it (the record's OS text, by which the column
  // sorts), the class's picture beside it.
  texts[kAlertColumnOs] =
      ListText(OsShownText(record.slots[kSlotOsText], head.type, head.subtype, head.role));
  texts[kAlertColumnMac] = MacText(head.mac);
  texts[kAlertColumnCount] = FormatWindows(u"%d", head.seenCount);
  texts[kAlertColumnFirstSeen] = ListFieldText(head.firstSeenText);
  texts[kAlertColumnLastSeen] = ListFieldText(head.lastAliveText);
  return row;
}

std::vector<AlertListRow> AlertListRows(const AlertTable& table) {
  std::vector<AlertListRow> rows;
  rows.reserve(table.rows.size());
  for (const AlertTableRow& record : table.rows) rows.push_back(AlertListRowOf(record));
  return rows;
}

RowLook NewDeviceLook(const ControlRecord& record, bool newDevice) {
  const bool highlight = record.newDeviceHighlight != 3;
  if (!highlight || !newDevice) return {};
  return {true, record.newDeviceHighlight == 2};
}

}  // namespace kestrin
