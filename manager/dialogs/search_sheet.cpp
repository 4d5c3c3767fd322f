#include "manager/dialogs/search_sheet.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/file_query.h"
#include "common/res_string.h"
#include "common/settings_files.h"
#include "manager/dialogs/search_basic_page.h"
#include "manager/dialogs/search_option_pages.h"
#include "manager/link/engine_request.h"
#include "manager/link/registration_save.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/write_refusal.h"
#include "platform/win_error.h"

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

// A settings file as it was before the sheet's end wrote it: its bytes, that there was none, or
// that it could not be read (it is then left as the sheet wrote it).
struct FileBefore {
  enum { kMissing, kKept, kUnread } state = kMissing;
  std::string bytes;
};

// The largest template file kept for putting back; a template is 2,176 bytes.
constexpr uint32_t kTemplateKeepMaxBytes = 1u << 20;

FileBefore FileKeep(const std::u16string& path) {
  FileBefore before;
  uint32_t size = 0;
  uint32_t attributes = 0;
  uint32_t error = 0;
  if (FileQueryInfo(PathArg(path), &size, &attributes, &error) != 0) {
    if (error != platform::kErrorFileNotFound && error != platform::kErrorPathNotFound) {
      before.state = FileBefore::kUnread;
    }
    return before;
  }
  before.state = FileBefore::kUnread;
  if (size > kTemplateKeepMaxBytes) return before;
  before.bytes.resize(size);
  uint32_t got = 0;
  if (SettingsFileReadPrefix(PathArg(path), before.bytes.data(), size, &got, &error) != 0) {
    return before;
  }
  before.bytes.resize(got);
  before.state = FileBefore::kKept;
  return before;
}

// Tells that a settings file could not be written, with its path and the error.
void WriteFailureTell(Manager& manager, const std::u16string& path, int result, uint32_t error) {
  char16_t text[kResStringMaxChars];
  FormatResString(text, kResStringMaxChars, kMsgExportFailed, result, error, path.c_str());
  std::u16string said = text;
  if (const std::u16string why = WriteRefusalText(path); !why.empty()) said += u"\r\n" + why;
  manager.ui.MessageBox(MessageKind::kError, said);
}

// Puts a file back as it was: its bytes again, or gone again when it was not there. One that
// cannot be put back is told too, since it now disagrees with the settings record.
void FileRestore(Manager& manager, const std::u16string& path, const FileBefore& before) {
  uint32_t error = 0;
  int result = 0;
  if (before.state == FileBefore::kKept) {
    result = SettingsFileWriteWhole(PathArg(path), before.bytes.data(),
                                    static_cast<uint32_t>(before.bytes.size()), &error);
  } else if (before.state == FileBefore::kMissing) {
    result = SettingsFileDeleteResult(PathArg(path), &error);
  }
  if (result != 0) WriteFailureTell(manager, path, result, error);
}

// Writes a template; a failure is told with the file's path.
bool TemplateSave(Manager& manager, const std::u16string& path, const MailTemplate& mail) {
  uint32_t error = 0;
  const int result = MailTemplateWrite(PathArg(path), mail, &error);
  if (result == 0) return true;
  WriteFailureTell(manager, path, result, error);
  return false;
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

  // The two templates and the record are written all or none; the engine hears of the change
  // only once the file holds it.
  const std::u16string alertPath = TemplatePath(manager, kNewAlertMailFileName);
  const std::u16string changePath = TemplatePath(manager, kChangeMailFileName);
  const FileBefore alertBefore = FileKeep(alertPath);
  const FileBefore changeBefore = FileKeep(changePath);
  if (!TemplateSave(manager, alertPath, sheet.alertMail)) {
    manager.record = before;
    return;
  }
  if (!TemplateSave(manager, changePath, sheet.changeMail)) {
    FileRestore(manager, alertPath, alertBefore);
    manager.record = before;
    return;
  }
  if (!RegistrationSave(manager, before)) {
    FileRestore(manager, alertPath, alertBefore);
    FileRestore(manager, changePath, changeBefore);
    return;
  }
  uint32_t error = 0;
  EngineRequestSend(kSearchConditionsRequest, &error);
  if (before.showLostDevices != record.showLostDevices ||
      before.newDeviceHighlight != record.newDeviceHighlight) {
    manager.environment.newDeviceHighlight = record.newDeviceHighlight != kHighlightNone;
    manager.environment.newDeviceRedText = record.newDeviceHighlight == kHighlightBoldRed;
  }
}

}  // namespace kestrin
