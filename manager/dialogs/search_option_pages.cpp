#include "manager/dialogs/search_option_pages.h"

#include <string>
#include <vector>

#include "common/control_record.h"
#include "common/number_text.h"
#include "common/win_format.h"
#include "manager/dialogs/search_sheet.h"

namespace kestrin {
namespace {

// Timer basis codes in the record, by list index: 3 - index.
constexpr int kBasisCodeFromIndex = 3;
constexpr uint8_t kNotifyByMail = 1;
constexpr uint8_t kNotifyByQueue = 2;
constexpr uint8_t kDiskUnit1024 = 1;
constexpr uint8_t kDiskUnit1000 = 2;
constexpr int kDiskUnit1000Entry = 0;
constexpr int kDiskUnit1024Entry = 1;

// What the page stores when its controls say nothing else.
constexpr uint16_t kTimerBasisDefault = 3;
constexpr uint8_t kTimerIntervalDefault = 10;
constexpr uint8_t kCpuLevelDefault = 75;
constexpr uint8_t kMemoryLevelDefault = 75;
constexpr uint8_t kStorageLevelDefault = 90;
constexpr uint16_t kProcessLevelDefault = 100;
constexpr int kPercentLevelLimit = 99;   // this or more takes the default
constexpr int kProcessLevelLimit = 999;  // this or more takes the default
constexpr uint8_t kSearchSheetMark = 55;

std::vector<std::u16string> IntervalList(int basisIndex) {
  switch (basisIndex) {
    case kTimerBasisHours:
      return {u"01", u"02", u"03", u"04", u"05", u"06", u"07", u"08", u"16", u"24"};
    case kTimerBasisHourOfDay: {
      std::vector<std::u16string> hours;
      for (int hour = 0; hour < 24; ++hour) {
        hours.push_back(std::u16string{static_cast<char16_t>(u'0' + hour / 10),
                                       static_cast<char16_t>(u'0' + hour % 10), u'時'});
      }
      return hours;
    }
    default:
      return {u"10", u"15", u"20", u"30"};
  }
}

bool On(uint8_t option) { return option == kOptionOn; }
uint8_t Option(bool on) { return on ? kOptionOn : kOptionOff; }

// Chooses an entry of a list, or its first when the index is not one of its entries.
void SelectEntry(SheetPage& page, int id, int index) {
  const int count = page.ItemCount(id);
  page.Select(id, index >= 0 && index < count ? index : 0);
}

void LevelsEnable(SheetPage& page, bool on) {
  for (int id = kOpt1LevelLabelFirst; id <= kOpt1LevelLabelLast; ++id) page.Enable(id, on);
  page.Enable({kOpt1CpuLevel, kOpt1MemoryLevel, kOpt1StorageLevel, kOpt1ProcessLevel}, on);
}

// The chain of the option scans: Windows extended scan > SNMP scan > SNMP resources > warning
// notice > warning levels. A control is enabled only while every box above it is checked; a box
// whose chain breaks is also unchecked.
void WarningNoticeRule(SheetPage& page) { LevelsEnable(page, page.Checked(kOpt1WarningNotice)); }

void ResourceScanRule(SheetPage& page) {
  const bool on = page.Checked(kOpt1SnmpResourceScan);
  page.Enable({kOpt1DiskUnitLabel, kOpt1DiskUnit, kOpt1WarningNotice}, on);
  if (on) {
    WarningNoticeRule(page);
    return;
  }
  page.Check(kOpt1WarningNotice, false);
  LevelsEnable(page, false);
}

void SnmpScanRule(SheetPage& page) {
  if (page.Checked(kOpt1SnmpScan)) {
    page.Enable(kOpt1SnmpResourceScan, true);
    if (page.Checked(kOpt1SnmpResourceScan)) ResourceScanRule(page);
    return;
  }
  page.Check(kOpt1SnmpResourceScan, false);
  page.Check(kOpt1WarningNotice, false);
  page.Enable({kOpt1SnmpResourceScan, kOpt1DiskUnit, kOpt1WarningNotice, kOpt1DiskUnitLabel},
              false);
  LevelsEnable(page, false);
}

void WindowsExtendedScanRule(SheetPage& page) {
  if (page.Checked(kOpt1WindowsExtendedScan)) {
    page.Enable(kOpt1SnmpScan, true);
    SnmpScanRule(page);
    return;
  }
  for (const int id : {kOpt1SnmpScan, kOpt1SnmpResourceScan, kOpt1WarningNotice}) {
    page.Check(id, false);
    page.Enable(id, false);
  }
  page.Enable({kOpt1DiskUnit, kOpt1DiskUnitLabel}, false);
  LevelsEnable(page, false);
}

void NewAlertNoticeRule(SheetPage& page) {
  if (page.Checked(kOpt1NotifyNewAlerts)) {
    page.Enable(kOpt1NotifyByMail, true);
    page.Enable(kOpt1AlertMailText, page.Checked(kOpt1NotifyByMail));
    return;
  }
  page.Enable({kOpt1NotifyByMail, kOpt1AlertMailText, kOpt1NotifyByQueue}, false);
}

int Level(const SheetPage& page, int id, int limit, int fallback) {
  const int value = ParseDecimalW(page.Text(id).c_str(), kProcessEditLimit);
  return value < 0 || value >= limit ? fallback : value;
}

}  // namespace

uint32_t TimerFirstSearch(int basisIndex, int intervalIndex, uint32_t now) {
  constexpr uint32_t kHour = 3600;
  constexpr uint32_t kDay = 86400;
  // Seconds since 2000 count civil days of 86,400 seconds from a midnight, so the hour and the
  // day begin at multiples of them.
  const uint32_t hourStart = now - now % kHour;
  const int index = intervalIndex < 0 ? 0 : intervalIndex;
  switch (basisIndex) {
    case kTimerBasisMinutes: {
      constexpr uint32_t kMinutes[] = {10, 15, 20, 30};
      const uint32_t minutes = index < 4 ? kMinutes[index] : 45;
      return hourStart + kHour + minutes * 60;
    }
    case kTimerBasisHours: {
      uint32_t hours = 24;
      if (index <= 7) {
        hours = static_cast<uint32_t>(index) + 1;
      } else if (index == 8) {
        hours = 16;
      }
      return hourStart + hours * kHour;
    }
    default: {
      const uint32_t hour = index < 24 ? static_cast<uint32_t>(index) : 23;
      return (now / kDay + 1) * kDay + hour * kHour;
    }
  }
}

void SearchOption1Fill(SearchSheet& sheet) {
  const ControlRecord& record = sheet.copy;
  SheetPage& page = sheet.pages[kSearchOptionPage1];
  const bool timerOn = record.timerSearch != kOptionOff;
  int basisIndex = kTimerBasisMinutes;
  if (timerOn && record.timerBasis >= 1 && record.timerBasis <= 3) {
    basisIndex = kBasisCodeFromIndex - record.timerBasis;
  }
  page.SetItems(kOpt1TimerBasis, {u"分間隔", u"時間隔", u"指定時間"});
  page.SetItems(kOpt1DiskUnit, {u"1000 KByte", u"1024 KByte"});
  page.SetItems(kOpt1TimerInterval, IntervalList(basisIndex));
  page.Select(kOpt1TimerBasis, 0);
  page.Select(kOpt1TimerInterval, 0);
  page.Select(kOpt1DiskUnit,
              record.diskSizeUnit == kDiskUnit1000 ? kDiskUnit1000Entry : kDiskUnit1024Entry);
  page.SetText(kOpt1CpuLevel, FormatWindows(u"%d", static_cast<int>(record.cpuThreshold)));
  page.SetText(kOpt1MemoryLevel, FormatWindows(u"%d", static_cast<int>(record.memoryThreshold)));
  page.SetText(kOpt1StorageLevel, FormatWindows(u"%d", static_cast<int>(record.storageThreshold)));
  page.SetText(kOpt1ProcessLevel, FormatWindows(u"%d", static_cast<int>(record.processThreshold)));

  // Everything starts greyed but the two Windows scans; then what the record turns on.
  const int all[] = {kOpt1TimerSearch,      kOpt1TimerBasis,       kOpt1TimerInterval,
                     kOpt1SnmpScan,         kOpt1FingerPrintScan,  kOpt1PortScan,
                     kOpt1PortScanServices, kOpt1SnmpResourceScan, kOpt1DiskUnit,
                     kOpt1WarningNotice,    kOpt1NotifyNewAlerts,  kOpt1NotifyByMail,
                     kOpt1AlertMailText,    kOpt1NotifyByQueue,    kOpt1BasisLabel,
                     kOpt1IntervalLabel,    kOpt1DiskUnitLabel};
  for (const int id : all) page.Enable(id, false);
  LevelsEnable(page, false);
  page.Enable({kOpt1WindowsExtendedScan, kOpt1WindowsNameScan}, true);

  page.Check(kOpt1TimerSearch, timerOn);
  if (timerOn) {
    page.Select(kOpt1TimerBasis, basisIndex);
    SelectEntry(page, kOpt1TimerInterval, record.timerInterval);
    page.Enable({kOpt1BasisLabel, kOpt1IntervalLabel, kOpt1TimerBasis, kOpt1TimerInterval}, true);
  }
  page.Enable(kOpt1TimerSearch, true);

  page.Check(kOpt1WindowsExtendedScan, record.windowsExtendedScan != kOptionOff);
  page.Check(kOpt1WindowsNameScan, record.windowsNameScan != kOptionOff);
  page.Check(kOpt1SnmpScan, record.snmpScan != kOptionOff);
  page.Check(kOpt1FingerPrintScan, record.fingerPrintScan != kOptionOff);
  page.Check(kOpt1PortScan, record.portScan != kOptionOff);
  page.Check(kOpt1SnmpResourceScan, record.snmpResourceScan != kOptionOff);
  page.Check(kOpt1WarningNotice, record.warningNotice != kOptionOff);
  page.Enable(kOpt1PortScanServices, page.Checked(kOpt1PortScan));
  page.Enable({kOpt1SnmpScan, kOpt1FingerPrintScan, kOpt1PortScan}, true);
  if (On(record.snmpScan) && On(record.snmpResourceScan)) {
    if (On(record.warningNotice)) LevelsEnable(page, true);
    page.Enable({kOpt1DiskUnitLabel, kOpt1DiskUnit, kOpt1WarningNotice}, true);
  }
  if (On(record.windowsExtendedScan) && On(record.snmpScan)) {
    page.Enable(kOpt1SnmpResourceScan, true);
  }

  page.Check(kOpt1NotifyNewAlerts, record.notifyNewAlerts == kOptionOn);
  if (record.notifyNewAlertsCopy == kOptionOn) {
    page.Check(kOpt1NotifyByMail, true);
    page.Enable({kOpt1NotifyByMail, kOpt1AlertMailText}, true);
  }
  page.Check(kOpt1NotifyByMail, record.notifyMethod == 1 || record.notifyMethod == 3);
  page.Check(kOpt1NotifyByQueue, record.notifyMethod == 2 || record.notifyMethod == 3);
  page.Enable(kOpt1NotifyNewAlerts, true);

  sheet.basisSelection = page.Selection(kOpt1TimerBasis);
}

void SearchOption1Command(SearchSheet& sheet, int controlId) {
  SheetPage& page = sheet.pages[kSearchOptionPage1];
  switch (controlId) {
    case kOpt1TimerSearch:
      page.Enable({kOpt1BasisLabel, kOpt1IntervalLabel, kOpt1TimerBasis, kOpt1TimerInterval},
                  page.Checked(kOpt1TimerSearch));
      break;
    case kOpt1TimerBasis: {
      const int basis = page.Selection(kOpt1TimerBasis);
      if (basis == sheet.basisSelection || basis < 0) break;
      page.SetItems(kOpt1TimerInterval, IntervalList(basis));
      page.Select(kOpt1TimerInterval, 0);
      sheet.basisSelection = basis;
      break;
    }
    case kOpt1WindowsExtendedScan:
      WindowsExtendedScanRule(page);
      break;
    case kOpt1SnmpScan:
      SnmpScanRule(page);
      break;
    case kOpt1SnmpResourceScan:
      ResourceScanRule(page);
      break;
    case kOpt1WarningNotice:
      WarningNoticeRule(page);
      break;
    case kOpt1PortScan:
      page.Enable(kOpt1PortScanServices, page.Checked(kOpt1PortScan));
      break;
    case kOpt1NotifyNewAlerts:
    case kOpt1NotifyByMail:
      NewAlertNoticeRule(page);
      break;
    default:
      break;
  }
}

void SearchOption1Apply(SearchSheet& sheet, uint32_t now) {
  const SheetPage& page = sheet.pages[kSearchOptionPage1];
  ControlRecord& copy = sheet.copy;
  sheet.applied = true;
  copy.timerSearch = kOptionOff;
  copy.timerBasis = kTimerBasisDefault;
  copy.timerInterval = kTimerIntervalDefault;
  for (uint8_t* option : {&copy.windowsExtendedScan, &copy.windowsNameScan, &copy.snmpScan,
                          &copy.portScan, &copy.fingerPrintScan, &copy.snmpResourceScan,
                          &copy.warningNotice, &copy.notifyNewAlerts, &copy.notifyNewAlertsCopy}) {
    *option = kOptionOff;
  }
  copy.notifyMethod = 0;
  copy.diskSizeUnit = kDiskUnit1024;
  copy.cpuThreshold = kCpuLevelDefault;
  copy.memoryThreshold = kMemoryLevelDefault;
  copy.storageThreshold = kStorageLevelDefault;
  copy.processThreshold = kProcessLevelDefault;
  copy.searchSheetMark = kSearchSheetMark;

  if (page.Checked(kOpt1TimerSearch)) {
    const int basis = page.Selection(kOpt1TimerBasis) < 0 ? 0 : page.Selection(kOpt1TimerBasis);
    const int interval =
        page.Selection(kOpt1TimerInterval) < 0 ? 0 : page.Selection(kOpt1TimerInterval);
    copy.timerBasis = static_cast<uint16_t>(kBasisCodeFromIndex - basis);
    copy.timerInterval = static_cast<uint8_t>(interval);
    copy.timerSearch = kOptionOn;
    copy.nextTimerSearch = TimerFirstSearch(basis, interval, now);
  }

  if (page.Checked(kOpt1WindowsExtendedScan)) copy.windowsExtendedScan = kOptionOn;
  if (page.Checked(kOpt1WindowsNameScan)) copy.windowsNameScan = kOptionOn;
  if (page.Checked(kOpt1SnmpScan) && On(copy.windowsExtendedScan)) copy.snmpScan = kOptionOn;
  if (page.Checked(kOpt1FingerPrintScan)) copy.fingerPrintScan = kOptionOn;
  if (page.Checked(kOpt1PortScan)) {
    copy.portScan = kOptionOn;
  } else {
    for (uint8_t& enable : copy.serviceEnables) enable = 0;
  }
  if (On(copy.snmpScan)) {
    if (page.Checked(kOpt1SnmpResourceScan)) copy.snmpResourceScan = kOptionOn;
    if (page.Checked(kOpt1WarningNotice)) copy.warningNotice = kOptionOn;
  }
  if (On(copy.snmpResourceScan) && On(copy.warningNotice)) {
    copy.cpuThreshold =
        static_cast<uint8_t>(Level(page, kOpt1CpuLevel, kPercentLevelLimit, kCpuLevelDefault));
    copy.memoryThreshold = static_cast<uint8_t>(
        Level(page, kOpt1MemoryLevel, kPercentLevelLimit, kMemoryLevelDefault));
    copy.storageThreshold = static_cast<uint8_t>(
        Level(page, kOpt1StorageLevel, kPercentLevelLimit, kStorageLevelDefault));
    copy.processThreshold = static_cast<uint16_t>(
        Level(page, kOpt1ProcessLevel, kProcessLevelLimit, kProcessLevelDefault));
    copy.searchSheetMark = kSearchSheetMark;
  }
  if (page.Checked(kOpt1NotifyNewAlerts)) {
    copy.notifyNewAlerts = kOptionOn;
    copy.notifyNewAlertsCopy = kOptionOn;
    if (page.Checked(kOpt1NotifyByMail)) copy.notifyMethod |= kNotifyByMail;
    if (page.Checked(kOpt1NotifyByQueue)) copy.notifyMethod |= kNotifyByQueue;
  }
  copy.diskSizeUnit =
      page.Selection(kOpt1DiskUnit) == kDiskUnit1000Entry ? kDiskUnit1000 : kDiskUnit1024;
}

void SearchOption2Fill(SearchSheet& sheet) {
  const ControlRecord& record = sheet.copy;
  SheetPage& page = sheet.pages[kSearchOptionPage2];
  page.Enable({kOpt2SystemInfo, kOpt2Software, kOpt2InstallChangeMail, kOpt2ChangeMailText}, false);
  if (record.collectSystemInfo != kOptionOff) {
    page.Check(kOpt2Software, record.collectSoftware != kOptionOff);
    page.Check(kOpt2InstallChangeMail, record.mailOnInstallChange != kOptionOff);
    page.Enable(kOpt2ChangeMailText, page.Checked(kOpt2InstallChangeMail));
    page.Check(kOpt2SystemInfo, true);
    page.Enable({kOpt2Software, kOpt2InstallChangeMail}, true);
  }
  page.Enable(kOpt2SystemInfo, true);
}

void SearchOption2Command(SearchSheet& sheet, int controlId) {
  SheetPage& page = sheet.pages[kSearchOptionPage2];
  const bool systemInfo = page.Checked(kOpt2SystemInfo);
  switch (controlId) {
    case kOpt2SystemInfo:
      page.Enable({kOpt2Software, kOpt2InstallChangeMail}, systemInfo);
      page.Enable(kOpt2ChangeMailText, systemInfo && page.Checked(kOpt2InstallChangeMail));
      break;
    case kOpt2InstallChangeMail:
      page.Enable(kOpt2ChangeMailText, page.Checked(kOpt2InstallChangeMail));
      break;
    default:
      break;
  }
}

void SearchOption2Apply(SearchSheet& sheet) {
  const SheetPage& page = sheet.pages[kSearchOptionPage2];
  ControlRecord& copy = sheet.copy;
  sheet.applied = true;
  // A box stores what it shows, greyed or not.
  copy.collectSystemInfo = Option(page.Checked(kOpt2SystemInfo));
  copy.collectSoftware = Option(page.Checked(kOpt2Software));
  copy.mailOnInstallChange = Option(page.Checked(kOpt2InstallChangeMail));
}

}  // namespace kestrin
