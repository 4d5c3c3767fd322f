#include "engine/service/settings_load.h"

#include <cstring>
#include <string>
#include <utility>

#include "common/control_file.h"
#include "common/control_seal.h"
#include "common/res_string.h"
#include "common/settings_files.h"
#include "common/text_field.h"
#include "engine/core/event_log.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/store/management_reset.h"

namespace kestrin {
namespace {

constexpr uint32_t kSettingsMissingString = 2018;
constexpr uint32_t kDevsMissingString = 2019;
constexpr uint32_t kSettingsDamagedString = 2020;
constexpr uint32_t kDevsMadeAnewString = 2025;
constexpr uint32_t kFirstStartString = 2026;

// A reset deletes stored data: say so in the engine's log and in the system log.
void ResetAnnounce(uint32_t stringId, char16_t level, const char16_t* messageNumber) {
  const std::u16string_view text = ResStringText(stringId);
  EngineLogWrite(level, u"0002", text, messageNumber, u"Holdvane_Init");
  EventLogReport(level == kLogFailure ? kEventError : kEventWarning, kEventIdStartFailure, u"%s",
                 text);
}

// Where the reset for a new data folder put the installation's stored data, and how to get it back,
// should the data folder have been named by mistake.
void SetAsideAnnounce(const ResetAside& aside) {
  const std::pair<const std::u16string*, const char16_t*> folders[] = {
      {&aside.install, u" The settings record, mail settings and device list were set aside in %s"},
      {&aside.log, u" The search logs and reports were set aside in %s"}};
  bool any = false;
  for (const auto& [folder, format] : folders) {
    if (folder->empty()) continue;
    any = true;
    const std::u16string text = FormatWindows(format, *folder);
    EngineLogWrite(kLogWarning, u"0002", text, u"0015", u"Holdvane_Init");
    EventLogReportText(kEventWarning, kEventIdStartFailure, text);
  }
  if (!any) return;
  const std::u16string_view restore =
      u" To get them back: stop the engine, name the right ProjectLocation and move the files of "
      u"each set-aside folder back into the folder that holds it";
  EngineLogWrite(kLogWarning, u"0002", restore, u"0015", u"Holdvane_Init");
  EventLogReportText(kEventWarning, kEventIdStartFailure, restore);
}

}  // namespace

int EngineSettingsLoad(uint32_t now, DevsFolderFound devs, uint32_t* errOut, bool* resetFailed) {
  if (resetFailed != nullptr) *resetFailed = false;
  const std::u16string path = SettingsFilePath(PathArg(Folders.install), kControlFileName);
  const int loaded = ControlFileLoad(PathArg(path), EngineSettings, errOut);
  int reset = 0;
  switch (loaded) {
    case kControlFileMissing:
      ResetAnnounce(kSettingsMissingString, kLogWarning, u"0013");
      reset = ManagementDataReset(now, kResetSettingsMissing, errOut);
      break;
    case kControlFileDamaged:
      ResetAnnounce(kSettingsDamagedString, kLogFailure, u"0014");
      reset = ManagementDataReset(now, kResetSettingsMissing, errOut);
      break;
    case kControlFileLoaded:
      // A new data folder holds nothing of what the settings record names: the stored data
      // starts anew with it. Where no search result was ever stored, though, the record is that
      // of this same first start, which the manager writes too (and may write while the engine
      // starts): nothing is reset or set aside, and the new data folder gets the record's groups.
      // A Devs folder lost from a data folder that still holds the rest costs the devices' names
      // and settings, but is no reason to throw the rest away.
      if (devs == DevsFolderFound::kNewDataFolder && !SearchResultsStored()) {
        EngineLogWrite(kLogStatus, u"0002", ResStringText(kFirstStartString), u"0013",
                       u"Holdvane_Init");
        reset = DataFolderFirstStart(errOut);
      } else if (devs == DevsFolderFound::kNewDataFolder) {
        ResetAnnounce(kDevsMissingString, kLogFailure, u"0015");
        ResetAside aside;
        reset = ManagementDataReset(now, kResetDevsMissing, errOut, &aside);
        SetAsideAnnounce(aside);
      } else if (devs == DevsFolderFound::kMissing) {
        EngineLogWrite(kLogWarning, u"0002", ResStringText(kDevsMadeAnewString), u"0019",
                       u"Holdvane_Init");
      }
      break;
    default:
      return loaded;
  }
  // A reset that did not finish must not be taken for a fresh start: the next start would reset
  // again, and this one would run on what was left.
  if (reset != 0) {
    if (resetFailed != nullptr) *resetFailed = true;
    return reset;
  }

  if (static_cast<unsigned char>(EngineSettings.siteName[0]) <= 0x20) {
    SetFieldText(EngineSettings.siteName, kDefaultSiteName);
    SealControlRecordCrc(EngineSettings);
    uint32_t error = 0;
    ControlFileWrite(PathArg(path), EngineSettings, &error);
  }
  if (errOut != nullptr) *errOut = 0;
  return 0;
}

}  // namespace kestrin
