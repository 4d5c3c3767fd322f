#include "manager/dialogs/registration_files.h"

#include <cstdio>

#include "common/registration_lists.h"
#include "common/security.h"
#include "common/settings_files.h"
#include "manager/manager_folders.h"

namespace kestrin {
namespace {

std::u16string IdText(uint16_t id) {
  char text[8];
  std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(id));
  return std::u16string(text, text + 5);
}

}  // namespace

std::u16string GroupFolderPath(const ManagerFolders& folders, uint16_t groupId) {
  if (folders.base.empty()) return {};
  return folders.base + u"/" + IdText(groupId);
}

std::u16string SwitchFolderPath(const ManagerFolders& folders, uint16_t groupId,
                                uint16_t switchId) {
  if (folders.base.empty()) return {};
  return GroupFolderPath(folders, groupId) + u"/" + IdText(switchId);
}

void GroupRegistrationRecord(const ManagerFolders& folders, const GroupRecord& group) {
  uint32_t error = 0;
  GroupListAppend(SettingsFilePath(PathArg(folders.settings.project), kGroupListFileName),
                  GroupListRecordFor(group), &error);
  const std::u16string folder = GroupFolderPath(folders, group.groupId);
  if (!folder.empty()) FolderCreate(PathArg(folder), kFolderCreateLevels, &error);
}

void SwitchRegistrationRecord(const ManagerFolders& folders, const GroupRecord& group,
                              const SwitchSlot& slot) {
  uint32_t error = 0;
  SwitchListAppend(SettingsFilePath(PathArg(folders.settings.project), kSwitchListFileName),
                   SwitchListRecordFor(group, slot), &error);
  const std::u16string folder = SwitchFolderPath(folders, group.groupId, slot.switchId);
  if (!folder.empty()) FolderCreate(PathArg(folder), kFolderCreateLevels, &error);
}

}  // namespace kestrin
