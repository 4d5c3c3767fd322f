#pragma once
// The rows of the list pane's switch list: the registered hubs of the view the tree pane chose (a
// group, or an address segment), one row per hub of the switch status table in its order, with
// the hub's state after the last search as a picture and its texts. A hub that was never searched
// shows dashes in every state column.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/control_record.h"
#include "manager/views/switch_status_table.h"

namespace kestrin {

enum SwitchListColumn : int {
  kSwitchColumnIcon,
  kSwitchColumnName,
  kSwitchColumnAddress,
  kSwitchColumnMac,
  kSwitchColumnVendor,
  kSwitchColumnModel,
  kSwitchColumnPorts,
  kSwitchColumnLinked,
  kSwitchColumnDate,
  kSwitchColumnCount,
};

// Pictures of the rows (manager/views/device_icons.h numbering).
inline constexpr int kIconHubNeverSearched = 214;
inline constexpr int kIconHubAnswered = 215;
inline constexpr int kIconHubSilent = 216;
inline constexpr int kIconHubAlert = 220;  // answered, with a health or traffic alert
// Pictures of the name column (and of the history and scan detail lists).
inline constexpr int kIconNeverSearched = 181;
inline constexpr int kIconNewDevices = 182;
inline constexpr int kIconNoNewDevices = 185;

struct SwitchListRow {
  uint16_t switchId = 0;  // the switch number: the row's identity
  int rowIconId = 0;
  int nameIconId = 0;
  std::array<std::u16string, kSwitchColumnCount> texts;  // the icon column's text is empty
};

// What a hub told of itself as the lists and its detail show it: its bridge address, or "未確認"
// for none (all zero: a router, or a hub that never answered); a model or vendor text, or "未確認"
// where the hub gave none (empty, or the engine's kSwitchHistoryNoText).
std::u16string HubMacText(const uint8_t* mac);  // 6 bytes
std::u16string HubText(std::string_view sjis);

// The row of a hub. The date is the last update when the settings record's list date is not '0',
// else the first detection.
SwitchListRow SwitchListRowOf(const SwitchStatusRow& hub, const ControlRecord& record);

// The rows of the hubs that `inView` keeps (the tree pane's view), in table order.
std::vector<SwitchListRow> SwitchListRows(
    const SwitchStatusTable& table, const ControlRecord& record,
    const std::function<bool(uint16_t groupId, uint16_t switchId)>& inView);

}  // namespace kestrin
