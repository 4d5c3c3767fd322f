#include "manager/views/switch_list.h"

#include "common/os_class.h"
#include "common/switch_history_file.h"
#include "common/win_format.h"
#include "manager/views/list_texts.h"

namespace kestrin {

std::u16string HubMacText(const uint8_t* mac) {
  for (int i = 0; i < 6; ++i) {
    if (mac[i] != 0) return MacText(mac);
  }
  return ListText(kUnconfirmedText);
}

std::u16string HubText(std::string_view sjis) {
  return ListText(sjis.empty() || sjis == kSwitchHistoryNoText ? kUnconfirmedText : sjis);
}

SwitchListRow SwitchListRowOf(const SwitchStatusRow& hub, const ControlRecord& record) {
  const SwitchEntry& entry = hub.entry;
  SwitchListRow row;
  row.switchId = entry.switchNumber;
  auto& texts = row.texts;
  texts[kSwitchColumnName] = ListFieldText(entry.name);
  texts[kSwitchColumnAddress] = ListFieldText(entry.addressText);
  if (entry.searchState == kSwitchNeverSearched) {
    row.rowIconId = kIconHubNeverSearched;
    row.nameIconId = kIconNeverSearched;
    texts[kSwitchColumnMac] = u"--:--:--:--:--:--";
    texts[kSwitchColumnVendor] = u"-----";
    texts[kSwitchColumnModel] = u"-----";
    texts[kSwitchColumnPorts] = u"---";
    texts[kSwitchColumnLinked] = u"---";
    texts[kSwitchColumnDate] = u"----/--/-- --:--:--";
    return row;
  }
  const bool answered = entry.searchState == kSwitchRecognised;
  const bool alert = entry.healthAlertCopy != 0 || entry.trafficAlertCopy != 0;
  row.rowIconId = !answered ? kIconHubSilent : alert ? kIconHubAlert : kIconHubAnswered;
  row.nameIconId = entry.newDeviceSeen == 1 ? kIconNewDevices : kIconNoNewDevices;
  texts[kSwitchColumnMac] = HubMacText(entry.bridgeMac);
  texts[kSwitchColumnVendor] = HubText(hub.vendor);
  texts[kSwitchColumnModel] = HubText(hub.model);
  texts[kSwitchColumnPorts] = FormatWindows(u"%3d", entry.interfaces);
  texts[kSwitchColumnLinked] = FormatWindows(u"%3d", entry.newDevices);
  texts[kSwitchColumnDate] =
      DisplayTimeText(record.listDate == '0' ? entry.firstDetected : entry.lastUpdated);
  return row;
}

std::vector<SwitchListRow> SwitchListRows(
    const SwitchStatusTable& table, const ControlRecord& record,
    const std::function<bool(uint16_t groupId, uint16_t switchId)>& inView) {
  std::vector<SwitchListRow> rows;
  for (const SwitchStatusRow& hub : table.rows) {
    if (inView(hub.entry.groupId, hub.entry.switchNumber)) {
      rows.push_back(SwitchListRowOf(hub, record));
    }
  }
  return rows;
}

}  // namespace kestrin
