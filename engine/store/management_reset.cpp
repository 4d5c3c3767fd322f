#include "engine/store/management_reset.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/control_file.h"
#include "common/control_seal.h"
#include "common/lib_error.h"
#include "common/registration_lists.h"
#include "common/registry.h"
#include "common/security.h"
#include "common/settings_files.h"
#include "common/stamp.h"
#include "common/stored_data.h"
#include "engine/core/folders.h"
#include "engine/core/settings.h"
#include "platform/codepage.h"
#include "platform/creation_policy.h"
#include "platform/file.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

void EmptyTree(const std::u16string& folder, FirstFailure& failure) {
  if (folder.empty()) return;
  uint32_t error = 0;
  const int result =
      FolderDeleteFiles(PathArg(folder + u"/*"), kFolderDeleteSubfolders, nullptr, &error);
  failure.Note(result, error);
}

// Makes the set-aside folder in `folder` and moves the files `names` that are there into it. The
// folder is made only when there is something to move; *made receives its path then. Returns 0, or
// the Windows error of the first step that failed (what was moved stays moved).
uint32_t SetAside(const std::u16string& folder, const std::vector<std::string>& names,
                  const char (&stamp)[15], std::u16string* made) {
  made->clear();
  std::string utf8;
  if (folder.empty() || !PathArg(folder).ToUtf8(utf8)) return platform::kErrorSuccess;
  std::string aside;
  for (const std::string& name : names) {
    const std::string path = utf8 + "/" + name;
    if (aside.empty()) {
      int64_t seconds = 0;
      if (platform::FileModifiedTime(path, seconds) == platform::kErrorFileNotFound) continue;
      for (int n = 1;; ++n) {
        aside = utf8 + "/" + kSetAsidePrefix + stamp + (n == 1 ? "" : "." + std::to_string(n));
        const uint32_t error = platform::PolicyMakeFolder(aside);
        if (error == platform::kErrorSuccess) break;
        if (error != platform::kErrorAlreadyExists || n >= 100) return error;
      }
      *made = platform::Utf8ToUtf16(aside);
    }
    const uint32_t error = platform::FileMoveToFolder(path, aside);
    if (error != platform::kErrorSuccess && error != platform::kErrorFileNotFound) return error;
  }
  return platform::kErrorSuccess;
}

// Sets the installation's stored data aside for the reset of a new data folder (see the header).
int InstallDataSetAside(uint32_t now, const std::u16string& logFolder, ResetAside& aside,
                        uint32_t* errOut) {
  StampRecordA stamp{};
  SecondsToStampA(&stamp, now, 2000);
  char text[15] = {};
  std::memcpy(text, stamp.text, sizeof stamp.text);
  uint32_t error =
      SetAside(Folders.install, {kControlFileName, kMailEnvFileName, kDeviceListFileName}, text,
               &aside.install);
  if (error == platform::kErrorSuccess) {
    error = SetAside(logFolder, ScanFileNames(), text, &aside.log);
  }
  ErrOutStore(errOut, error);
  return error == platform::kErrorSuccess ? kLibSuccess : kLibDeleteFailed;
}

// The groups of `settings` in the data folder: each one's folder in Base and its record in the
// groups' history, as the manager makes them when a group is registered.
void GroupsStart(const ControlRecord& settings, FirstFailure& failure) {
  const int count = std::min<int>(settings.groupCount, kMaxGroups);
  for (int g = 0; g < count; ++g) {
    const GroupRecord& group = settings.groups[g];
    char id[8];
    std::snprintf(id, sizeof id, "%05u", group.groupId);
    uint32_t error = 0;
    const int made = FolderCreate(PathArg(Folders.base + u"/" + std::u16string(id, id + 5)),
                                  kFolderCreateLevels, &error);
    if (made != kLibFolderExists) failure.Note(made, error);
    const int appended =
        GroupListAppend(SettingsFilePath(PathArg(Folders.project), kGroupListFileName),
                        GroupListRecordFor(group), &error);
    failure.Note(appended, error);
  }
}

void DeleteIn(const std::u16string& folder, std::string_view name, FirstFailure& failure) {
  if (folder.empty()) return;
  uint32_t error = 0;
  const int result = SettingsFileDeleteResult(SettingsFilePath(PathArg(folder), name), &error);
  failure.Note(result, error);
}

}  // namespace

int ManagementDataReset(uint32_t now, int mode, uint32_t* errOut, ResetAside* aside) {
  const std::u16string logFolder = RegistryFolderRead(kValueApplicationLog);
  ResetAside setAside;
  if (mode == kResetDevsMissing) {
    const int result = InstallDataSetAside(now, logFolder, setAside, errOut);
    if (aside != nullptr) *aside = setAside;
    if (result != kLibSuccess) return result;
  }
  FirstFailure failure;
  // The search results: the data folders' trees and the two lists.
  EmptyTree(Folders.base, failure);
  EmptyTree(Folders.devs, failure);
  EmptyTree(Folders.smart, failure);
  EmptyTree(Folders.abcd, failure);
  DeleteIn(Folders.project, kAlertDeviceFileName, failure);
  DeleteIn(Folders.install, kDeviceListFileName, failure);

  // The search logs and reports of every month slot.
  if (!logFolder.empty()) {
    const uint32_t error = ScanFilesDeleteAll(PathArg(logFolder));
    failure.Note(error == platform::kErrorSuccess ? kLibSuccess : kLibDeleteFailed, error);
  }

  // The registration histories and the mail settings.
  DeleteIn(Folders.project, kGroupListFileName, failure);
  DeleteIn(Folders.project, kSwitchListFileName, failure);
  DeleteIn(Folders.install, kMailEnvFileName, failure);

  // A fresh settings record: cleared first when the data folder was lost, so nothing of the old
  // record survives, and then sealed; otherwise the defaults go over what the record holds.
  ControlRecord& settings = EngineSettings;
  if (mode == kResetDevsMissing) std::memset(&settings, 0, sizeof settings);
  ControlRecordApplyDefaults(settings, now);
  if (mode == kResetDevsMissing) SealControlRecordCrc(settings);
  uint32_t error = 0;
  const int written = ControlFileWrite(SettingsFilePath(PathArg(Folders.install), kControlFileName),
                                       settings, &error);
  failure.Note(written, error);

  GroupsStart(settings, failure);
  ErrOutStore(errOut, failure.error);
  return failure.code;
}

bool SearchResultsStored() {
  const std::u16string logFolder = RegistryFolderRead(kValueApplicationLog);
  const std::pair<const std::u16string*, std::vector<std::string>> stored[] = {
      {&Folders.install, {kDeviceListFileName}}, {&logFolder, ScanFileNames()}};
  for (const auto& [folder, names] : stored) {
    std::string utf8;
    if (folder->empty() || !PathArg(*folder).ToUtf8(utf8)) continue;
    for (const std::string& name : names) {
      int64_t seconds = 0;
      const uint32_t error = platform::FileModifiedTime(utf8 + "/" + name, seconds);
      if (error != platform::kErrorFileNotFound && error != platform::kErrorPathNotFound) {
        return true;
      }
    }
  }
  return false;
}

int DataFolderFirstStart(uint32_t* errOut) {
  FirstFailure failure;
  GroupsStart(EngineSettings, failure);
  ErrOutStore(errOut, failure.error);
  return failure.code;
}

}  // namespace kestrin
