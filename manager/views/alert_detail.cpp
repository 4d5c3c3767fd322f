#include "manager/views/alert_detail.h"

#include <algorithm>

#include "common/text_field.h"
#include "common/win_format.h"
#include "manager/views/list_texts.h"

namespace kestrin {
namespace {

constexpr uint16_t kNoPort = 0xFFFF;

const GroupRecord* FindGroup(const ControlRecord& settings, uint16_t groupId) {
  for (int g = 0; g < GroupsInUse(settings); ++g) {
    if (settings.groups[g].groupId == groupId) return &settings.groups[g];
  }
  return nullptr;
}

const SwitchSlot* FindSlot(const GroupRecord& group, uint16_t switchId) {
  for (int s = 0; s < SwitchesInUse(group); ++s) {
    if (group.switches[s].switchId == switchId) return &group.switches[s];
  }
  return nullptr;
}

// The registered hub with this number in any group.
const SwitchSlot* FindRegistered(const ControlRecord& settings, uint16_t switchId) {
  for (int g = 0; g < GroupsInUse(settings); ++g) {
    if (const SwitchSlot* slot = FindSlot(settings.groups[g], switchId)) return slot;
  }
  return nullptr;
}

std::u16string AddressOf(const SwitchSlot& slot) { return AddressText(slot.address); }

std::u16string SlotText(const AlertTableRow& record, int slot) {
  return ListText(record.slots[static_cast<size_t>(slot)]);
}

}  // namespace

std::vector<AlertDetailRow> AlertDetailRows(const AlertTableRow& record,
                                            const ControlRecord& settings) {
  const DeviceListRecord& head = record.head;
  std::vector<AlertDetailRow> rows(kAlertDetailRows);
  rows[0].item = u"スイッチングハブ情報";
  if (const GroupRecord* group = FindGroup(settings, head.groupId)) {
    rows[1].detail = FormatWindows(u"分類グループ名     : %s", ListFieldText(group->name));
    const SwitchSlot* hub = FindSlot(*group, head.switchNumber);
    rows[2].detail =
        FormatWindows(u"スイッチングハブ名 : %s", hub != nullptr ? ListFieldText(hub->name) : u"");
    std::u16string addresses = hub != nullptr ? AddressOf(*hub) : u"";
    // The other hubs that saw the device; the count comes from the file, its list has 26 slots.
    if (head.hubCount > 1) {
      const int count = std::min<int>(head.hubCount, kAlertHubSlots);
      for (int i = 0; i < count; ++i) {
        const uint16_t other = head.switchNumbers[i];
        if (other == head.switchNumber) continue;
        if (const SwitchSlot* slot = FindRegistered(settings, other)) {
          addresses += u", " + AddressOf(*slot);
        }
      }
    }
    rows[3].detail = FormatWindows(u"ハブのアドレス     : %s", addresses);
  }
  rows[4].item = u"アラートデバイス情報";
  std::u16string ports;
  for (const uint16_t port : head.portList) {
    if (port != 0 && port != kNoPort) ports += FormatWindows(u"%d, ", port);
  }
  if (!ports.empty()) ports.resize(ports.size() - 2);
  rows[5].detail = FormatWindows(u"ハブのポート情報   : %s", ports);
  rows[6].detail = FormatWindows(u"IPアドレス         : %s", ListFieldText(head.addressText));
  rows[7].detail = u"MACアドレス        : " + MacText(head.mac);
  rows[8].detail = FormatWindows(u"検知日             : %s", ListFieldText(head.firstSeenText));
  rows[9].detail = FormatWindows(u"更新日             : %s", ListFieldText(head.lastAliveText));
  rows[10].detail = FormatWindows(u"更新回数           : %d", head.seenCount);
  std::u16string hostName = SlotText(record, kSlotDnsName);
  if (hostName.empty()) hostName = u"-----";
  rows[11].detail = FormatWindows(u"ホスト名           : %s", hostName);
  rows[12].detail = FormatWindows(u"コンピュータ名     : %s", SlotText(record, kSlotNetbiosName));
  rows[13].detail = FormatWindows(u"OS名（機器名）     : %s", SlotText(record, kSlotOsText));
  rows[14].detail = FormatWindows(u"ドメイン名         : %s", SlotText(record, kSlotWorkgroup));
  rows[15].detail = FormatWindows(u"ベンダー名         : %s", SlotText(record, kSlotVendor));
  return rows;
}

}  // namespace kestrin
