#pragma once
// Names of groups and hubs for the scan detail, which shows hubs of past searches that may no
// longer be registered: first from the settings record and the switch status table, then from
// the registration histories "groups_list.reg" and "switch_list.reg" in the data folder
// (common/registration_lists.h), then from the OUI list. Each returns a Shift_JIS text, or
// kNoName when nothing is known; a result that starts with '-' counts as not found.

#include <cstdint>
#include <string>

#include "common/control_record.h"
#include "manager/views/switch_status_table.h"

namespace kestrin {

inline constexpr char kNoName[] = "-----";

std::string GroupNameById(const ControlRecord& record, const std::u16string& projectFolder,
                          int groupId);
std::string SwitchNameById(const ControlRecord& record, const std::u16string& projectFolder,
                           int groupId, int switchId);
// The hub's vendor text from the table; when there is none and the hub is not virtual (or not in
// the table), the vendor of the MAC's OUI from "oui.txt" in `installFolder`.
std::string SwitchVendorText(const SwitchStatusTable& switches, const std::u16string& installFolder,
                             int switchId, const uint8_t (&mac)[6]);
std::string SwitchModelText(const SwitchStatusTable& switches, int switchId);

}  // namespace kestrin
