#include "manager/views/alert_list.h"

#include "common/win_format.h"
#include "manager/views/list_texts.h"
#include "manager/views/switch_list.h"

namespace kestrin {
namespace {

struct SubtypeName {
  uint8_t subtype;
  OsNameIcon name;
};

constexpr SubtypeName kWindowsNames[] = {
    {1, {u"Windows 95", 134}},           {2, {u"Windows 98", 135}},
    {3, {u"Windows 98SE2", 135}},        {4, {u"Windows ME", 136}},
    {5, {u"Windows NT3.51", 137}},       {6, {u"Windows NT4.0", 137}},
    {7, {u"Windows 2000", 138}},         {8, {u"Windows XP", 139}},
    {9, {u"Windows 2003 Server", 146}},  {10, {u"Windows Vista", 140}},
    {11, {u"Windows 7", 141}},           {14, {u"Windows 8.0", 142}},
    {15, {u"Windows 8.1", 142}},         {18, {u"Windows 10", 143}},
    {12, {u"Windows Server 2008", 147}}, {13, {u"Windows Server 2008R2", 147}},
    {16, {u"Windows Server 2012", 148}}, {17, {u"Windows Server 2012R2", 148}},
    {19, {u"Windows Server 2016", 149}}, {31, {u"Windows Samba", 150}},
};

constexpr SubtypeName kUnixNames[] = {
    {0, {u"UNIX Machine", 155}}, {1, {u"SUN UNIX", 153}}, {2, {u"HP UNIX", 152}},
    {3, {u"AIX UNIX", 154}},     {4, {u"Linux", 151}},
};

constexpr SubtypeName kHostNames[] = {
    {1, {u"AS/400", 156}}, {2, {u"IBM HOST", 156}},   {3, {u"NEC HOST", 156}},
    {4, {u"FACOM", 156}},  {5, {u"HITAC HOST", 156}},
};

template <size_t N>
OsNameIcon Lookup(const SubtypeName (&names)[N], uint8_t subtype, OsNameIcon other) {
  for (const SubtypeName& entry : names) {
    if (entry.subtype == subtype) return entry.name;
  }
  return other;
}

}  // namespace

OsNameIcon AlertOsName(uint8_t type, uint8_t subtype) {
  if (type >= 1 && type <= 5) return Lookup(kWindowsNames, subtype, {u"Windows 端末", 133});
  switch (type) {
    case 0:
      return {u"未確認", 131};
    case 10:
      return Lookup(kUnixNames, subtype, {u"UNKNOWN UNIX", 155});
    case 11:
      return {u"Mac 端末", 132};
    case 12:
      return Lookup(kHostNames, subtype, {u"UNKNOWN HOST", 156});
    case 13:
      return {u"VMS Machine", 156};
    case 14:
      return {u"Print 機器", 162};
    case 15:
      return {u"Network H/W", 160};
    case 16:
      return {u"UPS", 163};
    default:
      return {u"UNKNOWN", 131};
  }
}

AlertListRow AlertListRowOf(const AlertTableRow& record) {
  const DeviceListRecord& head = record.head;
  const OsNameIcon os = AlertOsName(head.type, head.subtype);
  AlertListRow row;
  row.deviceKey = head.deviceId;
  row.storedKey = StoredDeviceKeyOf(head);
  row.osIconId = os.iconId;
  row.scanIconId = head.createdNow != 0 ? kIconNeverSearched : kIconNewDevices;
  row.newDevice = head.firstStoredNow != 0;
  auto& texts = row.texts;
  texts[kAlertColumnAddress] = ListFieldText(head.addressText);
  texts[kAlertColumnScanId] = HexIdText(head.registeredAt);
  texts[kAlertColumnOs] = os.text;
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
