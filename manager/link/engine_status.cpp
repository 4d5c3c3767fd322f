#include "manager/link/engine_status.h"

#include "common/engine_files.h"
#include "common/instance_mutex.h"
#include "common/record_file.h"
#include "common/res_string.h"
#include "common/settings_files.h"
#include "common/white_list_path.h"
#include "manager/command_ids.h"
#include "manager/link/engine_notice.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "platform/codepage.h"

namespace kestrin {

bool EngineMutexExists() {
  uint32_t error = 0;
  return InstanceMutexExists(kEngineMutexName, &error) == 1;
}

int TestEngineRunning(Manager& manager) {
  const bool present = EngineMutexExists();
  if (present) {
    manager.link.engineStatus |= kEnginePresent;
  } else {
    manager.link.engineStatus = 0;
  }
  return present ? 1 : 0;
}

void EnginePresenceApply(Manager& manager, bool present) {
  const bool wasPresent = (manager.link.engineStatus & kEnginePresent) != 0;
  if (present) {
    manager.link.engineStatus |= kEnginePresent;
  } else {
    manager.link.engineStatus = 0;
  }
  if (present != wasPresent) {
    manager.ui.UpdateMenus(kMenuUpdateNow);
    manager.ui.RedrawEngineIcons();
  }
}

void EngineStatusHandler(Manager& manager, int event) {
  ManagerUi& ui = manager.ui;
  uint32_t& status = manager.link.engineStatus;
  switch (event) {
    case kEngineEventStopped:
      ui.AppendMessageLog(u" ", kLogNormal);
      ui.AppendMessageLog(ResStringText(kMsgEngineStoppedEvent), kLogNormal);
      ui.SetCommandEnabled(IDM_START_SEARCH, false);
      ui.SetCommandEnabled(IDM_APPLY_WHITE_LIST, false);
      ui.SetCommandEnabled(IDM_STOP_ENGINE, false);
      ui.SetCommandEnabled(IDM_START_ENGINE, true);
      status = 0;
      break;
    case kEngineEventStarted:
      ui.AppendMessageLog(u" ", kLogNormal);
      ui.AppendMessageLog(ResStringText(kMsgEngineStartedEvent), kLogNormal);
      ui.SetCommandEnabled(IDM_START_SEARCH, true);
      ui.SetCommandEnabled(IDM_STOP_ENGINE, true);
      ui.SetCommandEnabled(IDM_START_ENGINE, false);
      status = (status & ~kEnginePaused) | kEnginePresent;
      if (const std::u16string unreadable = EngineReadyRecheck(manager); !unreadable.empty()) {
        ui.AppendMessageLog(unreadable, kLogError);
      }
      if (WhiteListApplicable(manager.folders.settings.install)) {
        ui.SetCommandEnabled(IDM_APPLY_WHITE_LIST, true);
      }
      ui.SetCommandEnabled(IDM_WHITE_LIST, true);
      break;
    case kEngineEventStandby:
      ui.SetCommandEnabled(IDM_START_SEARCH, false);
      status |= kEnginePaused;
      break;
    default:
      return;
  }
  ui.RedrawEngineIcons();
}

bool WhiteListApplicable(const std::u16string& installFolder) {
  std::string path;
  uint32_t error = 0;
  if (WhiteListPathRead(SettingsFilePath(PathArg(installFolder), kWhiteListPathFileName), path,
                        &error) != 0) {
    return false;
  }
  uint32_t size = 0;
  uint32_t attributes = 0;
  return !path.empty() && FileQueryInfo(PathArg(path), &size, &attributes, &error) == 0 && size > 0;
}

bool EngineSignalPresent(const std::u16string& installFolder) {
  uint32_t error = 0;
  const std::u16string name = platform::Utf8ToUtf16(kEngineSignalFileName);
  return FileCheck(PathArg(installFolder), PathArg(name), 0, &error) == 0;
}

std::u16string EngineReadyRecheck(Manager& manager) {
  const std::u16string& install = manager.folders.settings.install;
  if (install.empty()) return {};
  const std::u16string path = SettingsFilePath(PathArg(install), kEngineSignalFileName);
  uint32_t error = 0;
  const int opened =
      FileCheck(PathArg(install), PathArg(platform::Utf8ToUtf16(kEngineSignalFileName)), 0, &error);
  if (opened == kLibSuccess) {
    manager.link.engineStatus |= kEngineReady;
    return {};
  }
  if (opened == kLibOpenFileNotFound || opened == kLibOpenPathNotFound) return {};
  char16_t text[kResStringMaxChars];
  FormatResString(text, kResStringMaxChars, kMsgEngineSignalUnreadable, path.c_str(),
                  static_cast<int>(error), install.c_str(), install.c_str(), install.c_str());
  return text;
}

bool EngineSignClosedTold(Manager& manager) {
  const std::u16string unreadable = EngineReadyRecheck(manager);
  if (unreadable.empty()) return false;
  manager.ui.MessageBox(MessageKind::kWarning, unreadable);
  return true;
}

}  // namespace kestrin
