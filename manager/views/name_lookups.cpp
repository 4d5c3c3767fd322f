#include "manager/views/name_lookups.h"

#include <vector>

#include "common/oui.h"
#include "common/registration_lists.h"
#include "common/settings_files.h"
#include "common/text_field.h"

namespace kestrin {
namespace {

std::string OrNoName(std::string_view text) {
  return text.empty() ? std::string(kNoName) : std::string(text);
}

}  // namespace

std::string GroupNameById(const ControlRecord& record, const std::u16string& projectFolder,
                          int groupId) {
  for (int g = 0; g < GroupsInUse(record); ++g) {
    if (record.groups[g].groupId == groupId) return OrNoName(FieldText(record.groups[g].name));
  }
  std::vector<GroupListRecord> history;
  uint32_t error = 0;
  GroupListRead(PathArg(SettingsFilePath(PathArg(projectFolder), kGroupListFileName)), history,
                &error);
  for (const GroupListRecord& entry : history) {
    if (entry.groupId == groupId) return OrNoName(FieldText(entry.name));
  }
  return kNoName;
}

std::string SwitchNameById(const ControlRecord& record, const std::u16string& projectFolder,
                           int groupId, int switchId) {
  for (int g = 0; g < GroupsInUse(record); ++g) {
    const GroupRecord& group = record.groups[g];
    if (group.groupId != groupId) continue;
    for (int s = 0; s < SwitchesInUse(group); ++s) {
      if (group.switches[s].switchId == switchId) {
        return OrNoName(FieldText(group.switches[s].name));
      }
    }
  }
  std::vector<SwitchListRecord> history;
  uint32_t error = 0;
  SwitchListRead(PathArg(SettingsFilePath(PathArg(projectFolder), kSwitchListFileName)), history,
                 &error);
  for (const SwitchListRecord& entry : history) {
    if (entry.groupId == groupId && entry.switchId == switchId) {
      return OrNoName(FieldText(entry.switchName));
    }
  }
  return kNoName;
}

std::string SwitchVendorText(const SwitchStatusTable& switches, const std::u16string& installFolder,
                             int switchId, const uint8_t (&mac)[6]) {
  const SwitchStatusRow* row = switches.Find(switchId);
  if (row != nullptr && !row->vendor.empty()) return row->vendor;
  if (row != nullptr && row->entry.isVirtual == 1) return kNoName;
  char vendor[kOuiNameBytes] = {};
  if (OuiLookup(PathArg(installFolder), mac, vendor, sizeof vendor) != kOuiDone ||
      vendor[0] == '\0') {
    return kNoName;
  }
  return vendor;
}

std::string SwitchModelText(const SwitchStatusTable& switches, int switchId) {
  const SwitchStatusRow* row = switches.Find(switchId);
  return row != nullptr ? OrNoName(row->model) : std::string(kNoName);
}

}  // namespace kestrin
