#include "common/environment_load.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/control_file.h"
#include "common/control_seal.h"
#include "common/history_delete.h"
#include "common/lib_error.h"
#include "common/mail_env.h"
#include "common/mailslot_message.h"
#include "common/record_file.h"
#include "common/registration_lists.h"
#include "common/security.h"
#include "common/settings_files.h"
#include "common/stamp.h"
#include "common/stored_data.h"
#include "common/text_field.h"

namespace kestrin {
namespace {

std::u16string Join(const std::u16string& folder, std::string_view name) {
  return SettingsFilePath(PathArg(folder), name);
}

// Reads record 1 of a view file into `out` only when it was read whole.
template <typename Record>
int ReadViewFile(const std::u16string& path, Record& out) {
  Record read;
  const int rc = RecordFileRead(PathArg(path), sizeof read, 1, &read, sizeof read, nullptr);
  if (rc == kLibSuccess) out = read;
  return rc;
}

// An empty or blank site name (first byte 0x20 or below) is put back to the default.
bool RepairSiteName(ControlRecord& record) {
  if (static_cast<unsigned char>(record.siteName[0]) > 0x20) return false;
  SetFieldText(record.siteName, kDefaultSiteName);
  SealControlRecordCrc(record);
  return true;
}

// Tells the running engine that a new settings record was written: "S4" without an item letter.
bool NotifyEngineOfNewRecord() {
  MailslotMessage message;
  std::memset(&message, 0, sizeof message);
  MailslotCodeSet(message, "S4");
  uint32_t err = 0;
  return MailslotWrite(message, &err) == 0;
}

}  // namespace

int DamagedSettingsReset(const SettingsFolders& folders, ControlRecord& record, uint32_t now,
                         uint32_t* errOut) {
  FirstFailure failure;
  uint32_t error = 0;
  auto deleteFile = [&](const std::u16string& path) {
    const int result = SettingsFileDeleteResult(PathArg(path), &error);
    failure.Note(result, error);
  };
  deleteFile(Join(folders.project, kAlertDeviceFileName));
  deleteFile(Join(folders.install, kDeviceListFileName));
  error = ScanFilesDeleteAll(PathArg(folders.applicationLog));
  failure.Note(error == 0 ? kLibSuccess : kLibDeleteFailed, error);

  const std::u16string switchStates = Join(folders.project, kSwitchStateFolder);
  const int emptied =
      FolderDeleteFiles(PathArg(switchStates + u"/*"), kFolderDeleteSubfolders, nullptr, &error);
  failure.Note(emptied, error);

  deleteFile(Join(folders.project, kGroupListFileName));
  deleteFile(Join(folders.project, kSwitchListFileName));
  deleteFile(Join(folders.install, kMailEnvFileName));

  std::memset(&record, 0, sizeof record);
  ControlRecordApplyDefaults(record, now);
  const std::u16string groupData = Join(folders.project, kGroupDataFolder);
  const std::u16string groupList = Join(folders.project, kGroupListFileName);
  for (int i = 0; i < 2; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "%05d", record.groups[i].groupId);
    const int made = FolderCreate(PathArg(Join(groupData, name)), kFolderCreateLevels, &error);
    if (made != kLibFolderExists) failure.Note(made, error);
    const int appended =
        GroupListAppend(PathArg(groupList), GroupListRecordFor(record.groups[i]), &error);
    failure.Note(appended, error);
  }

  SealControlRecordCrc(record);
  const int written =
      ControlFileWrite(PathArg(Join(folders.install, kControlFileName)), record, &error);
  failure.Note(written, error);
  ErrOutStore(errOut, failure.error);
  return failure.code;
}

int LoadEnvironment(const SettingsFolders& folders, bool enginePresent, ControlRecord& record,
                    WindowLayoutRecord& layout, ViewStateBlock& view, EnvironmentLoadResult& result,
                    uint32_t* errOut) {
  result = EnvironmentLoadResult{};
  layout = WindowLayoutDefaults();
  view = ViewStateDefaults();
  result.layoutRead = ReadViewFile(Join(folders.install, kLayoutFileName), layout);
  ReadViewFile(Join(folders.install, kViewFileName), view);

  const std::u16string controlPath = Join(folders.install, kControlFileName);
  const int loaded = ControlFileLoad(PathArg(controlPath), record, errOut);
  if (loaded < 0) return loaded;
  if (loaded == kControlFileLoaded) {
    if (RepairSiteName(record)) {
      const int rc = ControlFileWrite(PathArg(controlPath), record, errOut);
      if (rc < 0) return rc;
    }
  } else if (loaded == kControlFileMissing) {
    record = ControlRecordDefaults(StampNowSeconds());
    SealControlRecordCrc(record);
    const int rc = ControlFileWrite(PathArg(controlPath), record, errOut);
    if (rc < 0) return rc;
    result.recordCreated = true;
  } else {
    const int rc = DamagedSettingsReset(folders, record, StampNowSeconds(), errOut);
    if (rc < 0) return rc;
    result.recordReset = true;
  }

  result.newDeviceHighlight = record.newDeviceHighlight != 3;
  result.newDeviceRedText = record.newDeviceHighlight == 2;
  if (result.recordCreated && enginePresent) result.engineNotified = NotifyEngineOfNewRecord();

  uint32_t ignored = 0;
  HistoryDeleteEnsureDefaults(PathArg(Join(folders.install, kHistoryDeleteFileName)), &ignored);
  MailEnvEnsureDefaults(PathArg(Join(folders.install, kMailEnvFileName)), &ignored);

  ViewStateClearRuntime(view);
  if (result.layoutRead != kLibSuccess) {
    layout = WindowLayoutDefaults();
    ViewStateResetSortAndTabs(view);
  }
  ViewStateValidateSortColumns(view);
  return kLibSuccess;
}

int SaveViewFiles(const SettingsFolders& folders, const ControlRecord& record, ViewStateBlock& view,
                  const WindowPlacementRecord& placement,
                  const uint16_t (&columnWidths)[kLayoutLists][kLayoutColumns]) {
  const int64_t width = static_cast<int64_t>(placement.normalRight) - placement.normalLeft;
  const int64_t height = static_cast<int64_t>(placement.normalBottom) - placement.normalTop;
  ViewStateClampSplitters(view, static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX)),
                          static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT32_MAX)));
  const WindowLayoutRecord layout = WindowLayoutFill(placement, view, columnWidths);
  ViewStateValidateSortColumns(view);

  SettingsFileWriteWhole(PathArg(Join(folders.install, kLayoutFileName)), &layout, sizeof layout,
                         nullptr);
  SettingsFileWriteWhole(PathArg(Join(folders.install, kViewFileName)), &view, sizeof view,
                         nullptr);
  return ControlFileWrite(PathArg(Join(folders.install, kControlFileName)), record, nullptr);
}

}  // namespace kestrin
