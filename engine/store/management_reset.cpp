#include "engine/store/management_reset.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/control_file.h"
#include "common/control_seal.h"
#include "common/registration_lists.h"
#include "common/registry.h"
#include "common/security.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "engine/core/folders.h"
#include "engine/core/settings.h"

namespace kestrin {
namespace {

void EmptyTree(const std::u16string& folder) {
  if (folder.empty()) return;
  uint32_t error = 0;
  FolderDeleteFiles(PathArg(folder + u"/*"), kFolderDeleteSubfolders, nullptr, &error);
}

void DeleteIn(const std::u16string& folder, std::string_view name) {
  if (!folder.empty()) SettingsFileDelete(SettingsFilePath(PathArg(folder), name));
}

}  // namespace

int ManagementDataReset(uint32_t now, int mode) {
  // The search results: the data folders' trees and the two lists.
  EmptyTree(Folders.base);
  EmptyTree(Folders.devs);
  EmptyTree(Folders.smart);
  EmptyTree(Folders.abcd);
  DeleteIn(Folders.project, kAlertDeviceFileName);
  DeleteIn(Folders.install, kDeviceListFileName);

  // The search logs and reports of every month slot.
  const std::u16string logFolder = RegistryFolderRead(kValueApplicationLog);
  if (!logFolder.empty()) ScanFilesDeleteAll(PathArg(logFolder));

  // The registration histories and the mail settings.
  DeleteIn(Folders.project, kGroupListFileName);
  DeleteIn(Folders.project, kSwitchListFileName);
  DeleteIn(Folders.install, kMailEnvFileName);

  // A fresh settings record: cleared first when the data folder was lost, so nothing of the old
  // record survives, and then sealed; otherwise the defaults go over what the record holds.
  ControlRecord& settings = EngineSettings;
  if (mode == kResetDevsMissing) std::memset(&settings, 0, sizeof settings);
  ControlRecordApplyDefaults(settings, now);
  if (mode == kResetDevsMissing) SealControlRecordCrc(settings);
  uint32_t error = 0;
  int result = ControlFileWrite(SettingsFilePath(PathArg(Folders.install), kControlFileName),
                                settings, &error);

  // The two default groups: their folders and their history records.
  for (int g = 0; g < 2; ++g) {
    const GroupRecord& group = settings.groups[g];
    char id[8];
    std::snprintf(id, sizeof id, "%05u", group.groupId);
    FolderCreate(PathArg(Folders.base + u"/" + std::u16string(id, id + 5)), kFolderCreateLevels,
                 &error);
    const int appended =
        GroupListAppend(SettingsFilePath(PathArg(Folders.project), kGroupListFileName),
                        GroupListRecordFor(group), &error);
    result = appended < 0 ? appended : 0;
  }
  return result;
}

}  // namespace kestrin
