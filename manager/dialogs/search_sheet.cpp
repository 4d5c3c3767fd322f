#include "manager/dialogs/search_sheet.h"

#include <cstring>
#include <string>

#include "common/res_string.h"
#include "common/settings_files.h"
#include "manager/dialogs/search_basic_page.h"
#include "manager/dialogs/search_option_pages.h"
#include "manager/link/engine_request.h"
#include "manager/link/registration_save.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"

namespace kestrin {
namespace {

// The request that tells the engine the search conditions changed.
constexpr char kSearchConditionsRequest[] = "S410";

// Timer bases whose first search is a time of today that may have passed while the sheet was
// open: every N hours and every N minutes.
constexpr uint16_t kTimerBasisEveryHours = 2;
constexpr uint16_t kTimerBasisEveryMinutes = 3;
constexpr uint32_t kHourSeconds = 3600;

constexpr uint8_t kHighlightBoldRed = 2;
constexpr uint8_t kHighlightNone = 3;

std::u16string TemplatePath(const Manager& manager, const char* name) {
  return SettingsFilePath(PathArg(manager.folders.settings.install), name);
}

void TemplateLoad(const Manager& manager, const char* name, MailTemplate& mail) {
  uint32_t error = 0;
  // A missing or short file leaves the texts (or their rest) empty.
  MailTemplateRead(PathArg(TemplatePath(manager, name)), mail, &error);
}

void TemplateSave(Manager& manager, const char* name, const MailTemplate& mail) {
  const std::u16string path = TemplatePath(manager, name);
  uint32_t error = 0;
  const int result = MailTemplateWrite(PathArg(path), mail, &error);
  if (result == 0) return;
  char16_t text[kResStringMaxChars];
  FormatResString(text, kResStringMaxChars, kMsgExportFailed, result, error, path.c_str());
  manager.ui.MessageBox(MessageKind::kError, text);
}

// With the PING search off, the searches that build on it are stored as off.
void PingDependantsOff(ControlRecord& record) {
  for (uint8_t* option :
       {&record.lookUpHostNames, &record.windowsExtendedScan, &record.windowsNameScan,
        &record.snmpScan, &record.portScan, &record.fingerPrintScan, &record.snmpResourceScan,
        &record.engineOption41, &record.engineOption42, &record.scanOnlyPingAnswered,
        &record.showLostDevices, &record.collectSystemInfo, &record.collectSoftware,
        &record.mailOnInstallChange}) {
    *option = kOptionOff;
  }
}

}  // namespace

bool SheetPage::Enabled(int id) const {
  const auto found = states.enabled.find(id);
  return found == states.enabled.end() || found->second;
}

int SheetPage::ItemCount(int id) const {
  const auto found = states.lists.find(id);
  return found == states.lists.end() ? 0 : static_cast<int>(found->second.size());
}

void SearchSheetOpen(Manager& manager, SearchSheet& sheet) {
  sheet = SearchSheet{};
  sheet.copy = manager.record;
  TemplateLoad(manager, kNewAlertMailFileName, sheet.alertMail);
  TemplateLoad(manager, kChangeMailFileName, sheet.changeMail);
  sheet.alertMail.title[sizeof sheet.alertMail.title - 2] = '\0';
  sheet.alertMail.title[sizeof sheet.alertMail.title - 1] = '\0';
  sheet.changeMail.title[sizeof sheet.changeMail.title - 1] = '\0';
  sheet.pingSearchOff = sheet.copy.pingSearch == kOptionOff;
  sheet.timerSearchAtOpen = sheet.copy.timerSearch;
}

void SearchSheetShowPage(SearchSheet& sheet, int page) {
  if (page < 0 || page >= kSearchSheetPages || sheet.pageShown[page]) return;
  sheet.pageShown[page] = true;
  switch (page) {
    case kSearchBasicPage:
      SearchBasicFill(sheet);
      break;
    case kSearchOptionPage1:
      SearchOption1Fill(sheet);
      break;
    default:
      SearchOption2Fill(sheet);
      break;
  }
}

bool SearchSheetTabGreyed(const SearchSheet& sheet, int page) {
  return page != kSearchBasicPage && sheet.pingSearchOff;
}

void SearchSheetCommand(SearchSheet& sheet, int page, int controlId) {
  switch (page) {
    case kSearchBasicPage:
      SearchBasicCommand(sheet, controlId);
      break;
    case kSearchOptionPage1:
      SearchOption1Command(sheet, controlId);
      break;
    case kSearchOptionPage2:
      SearchOption2Command(sheet, controlId);
      break;
    default:
      break;
  }
}

int SearchSheetApply(Manager& manager, SearchSheet& sheet, uint32_t now, DialogRefusal& refusal) {
  if (sheet.pageShown[kSearchBasicPage] && !SearchBasicApply(manager, sheet, refusal)) {
    return kSearchBasicPage;
  }
  if (sheet.pageShown[kSearchOptionPage1]) SearchOption1Apply(sheet, now);
  if (sheet.pageShown[kSearchOptionPage2]) SearchOption2Apply(sheet);
  return -1;
}

void SearchSheetCancel(SearchSheet& sheet) { sheet.applied = false; }

void SearchSheetEnd(Manager& manager, SearchSheet& sheet, uint32_t now) {
  if (!sheet.applied) return;
  ControlRecord& copy = sheet.copy;
  const ControlRecord before = manager.record;
  if (copy.pingSearch == kOptionOff) PingDependantsOff(copy);

  manager.record = copy;
  ControlRecord& record = manager.record;
  if ((record.timerBasis == kTimerBasisEveryHours ||
       record.timerBasis == kTimerBasisEveryMinutes) &&
      record.nextTimerSearch <= now) {
    record.nextTimerSearch += kHourSeconds;
  }
  // A timer that is off, or that was just switched on, leaves its first search to the engine.
  if (record.timerSearch == kOptionOff ||
      (sheet.timerSearchAtOpen == kOptionOff && record.timerSearch != kOptionOff)) {
    record.nextTimerSearch = 0;
  }

  // The engine hears of the change only once the file holds it.
  if (RegistrationSave(manager, before)) {
    uint32_t error = 0;
    EngineRequestSend(kSearchConditionsRequest, &error);
  }
  if (before.showLostDevices != record.showLostDevices ||
      before.newDeviceHighlight != record.newDeviceHighlight) {
    manager.environment.newDeviceHighlight = record.newDeviceHighlight != kHighlightNone;
    manager.environment.newDeviceRedText = record.newDeviceHighlight == kHighlightBoldRed;
  }
  TemplateSave(manager, kNewAlertMailFileName, sheet.alertMail);
  TemplateSave(manager, kChangeMailFileName, sheet.changeMail);
}

}  // namespace kestrin
