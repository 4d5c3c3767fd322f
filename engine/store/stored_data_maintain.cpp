#include "engine/store/stored_data_maintain.h"

#include <mutex>
#include <string>

#include "common/control_record.h"
#include "common/record_file.h"
#include "common/security.h"
#include "common/settings_files.h"
#include "common/stamp.h"
#include "common/win_format.h"
#include "engine/core/folders.h"
#include "engine/core/locks.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/switch_table.h"
#include "engine/core/timer_schedule.h"
#include "engine/store/device_lists_prune.h"
#include "engine/store/hub_files.h"
#include "engine/store/stored_files.h"

namespace kestrin {
namespace {

constexpr char16_t kFunctionNumber[] = u"1303";
constexpr char16_t kFunctionName[] = u"StoredDataMaint";
constexpr uint32_t kMinutesBasisLead = 5400;
constexpr uint32_t kPastMargin = 600;

void Warn(std::u16string_view text, std::u16string_view messageNumber) {
  EngineLogWrite(kLogWarning, kFunctionNumber, text, messageNumber, kFunctionName);
}

void HubMove(const StoredChangeBody& change) {
  const uint16_t group = change.groupId, number = change.switchNumber;
  const uint16_t newGroup = change.newGroupId, newNumber = change.newSwitchNumber;
  if (group == 0 || number == 0 || newGroup == 0 || newNumber == 0) {
    Warn(FormatWindows(u" Hub move with an empty id ignored (%d, %d, %d, %d)", group, number,
                       newGroup, newNumber),
         u"0001");
    return;
  }
  // Moving a folder onto itself would copy each file over itself and then delete it.
  if (group == newGroup && number == newNumber) return;

  const std::u16string from = HubFolderPath(group, number);
  const std::u16string to = HubFolderPath(newGroup, newNumber);
  uint32_t error = 0;
  FolderCreate(PathArg(to), kFolderCreateLevels, &error);
  if (FolderFilesMove(from, to)) {
    FolderTreeRemove(from);
  } else {
    // What could not be moved stays where it was rather than being deleted with its folder.
    Warn(FormatWindows(u" Hub %d: files not moved from group %d to group %d; the old folder stays",
                       number, group, newGroup),
         u"0002");
  }
  DeviceListsPrune(kPruneHubMoved, group, number, newGroup);
}

void HubRemove(const StoredChangeBody& change) {
  const uint16_t group = change.groupId, number = change.switchNumber;
  if (number == 0) {
    Warn(u" Hub removal without a hub number ignored", u"0003");
    return;
  }
  if (group != 0) FolderTreeRemove(HubFolderPath(group, number));
  for (int i = 0; i < SwitchCount; ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (hub.switchNumber == number) {
      HubKeyFilesDelete(hub.key);
      break;
    }
  }
  HubNumberFilesDelete(number);
  DeviceListsPrune(kPruneHubRemoved, group, number, 0);
}

void GroupRemove(const StoredChangeBody& change) {
  const uint16_t group = change.groupId;
  if (group == 0) {
    Warn(u" Group removal without a group id ignored", u"0004");
    return;
  }
  FolderTreeRemove(GroupFolderPath(group));
  for (int i = 0; i < SwitchCount; ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (hub.groupId != group) continue;
    HubKeyFilesDelete(hub.key);
    HubNumberFilesDelete(hub.switchNumber);
  }
  DeviceListsPrune(kPruneGroupRemoved, group, 0, 0);
}

bool SettingsReread(ControlRecord& read) {
  if (Folders.install.empty()) return false;
  const std::u16string path = SettingsFilePath(PathArg(Folders.install), kControlFileName);
  uint32_t error = 0;
  const int rc = RecordFileRead(PathArg(path), sizeof read, 1, &read, sizeof read, &error);
  if (rc != kLibSuccess) {
    Warn(FormatWindows(u" Settings not read again; the held ones stay (%d, %d)", rc, error),
         u"0005");
    return false;
  }
  ControlRecordClampCounts(read);
  return true;
}

}  // namespace

uint32_t TimerAfterReread(const ControlRecord& held, const ControlRecord& read, uint32_t now) {
  if (held.timerSearch == read.timerSearch && held.timerBasis == read.timerBasis &&
      held.timerInterval == read.timerInterval) {
    return held.nextTimerSearch;
  }
  uint32_t next = read.nextTimerSearch;
  if (read.timerSearch != kOptionOn) return next;
  if (next > now && read.timerBasis == kTimerBasisMinutes && next > kMinutesBasisLead) {
    next -= kMinutesBasisLead;
  }
  if (next >= now) return next;
  if (next > kPastMargin) next -= kPastMargin;
  return TimerNextSlot(read.timerBasis, read.timerInterval, next, now);
}

void StoredDataMaintainAt(int mode, const MailslotMessage& request, uint32_t now) {
  const std::unique_lock data = DataLockTake();
  if (mode == kMaintainRegistration) {
    switch (request.third) {
      case kChangeHubMoved:
        HubMove(request.body.storedChange);
        break;
      case kChangeHubRemoved:
        HubRemove(request.body.storedChange);
        break;
      case kChangeGroupRemoved:
        GroupRemove(request.body.storedChange);
        break;
      default:
        break;
    }
  }

  ControlRecord read{};
  if (SettingsReread(read)) {
    std::lock_guard<std::mutex> settings(SettingsLock);
    read.nextTimerSearch = TimerAfterReread(EngineSettings, read, now);
    EngineSettings = read;
  }
  // The new table is made aside and put in place under SwitchTableLock.
  if (mode == kMaintainRegistration) SwitchTableBuild();
}

void StoredDataMaintain(int mode, const MailslotMessage& request) {
  StoredDataMaintainAt(mode, request, StampNowSeconds());
}

}  // namespace kestrin
