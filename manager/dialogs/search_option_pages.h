#pragma once
// The second and third pages of the search-condition sheet. The second: the timer search, the
// option scans (Windows, SNMP, fingerprint, port scan, SNMP resources with their warning levels)
// and the notice of new alert devices. The third: system and software information of the devices
// found, and the mail on installation changes.

#include <cstdint>

#include "manager/dialogs/dialog_form.h"

namespace kestrin {

struct SearchSheet;

enum SearchOption1Control : int {
  kOpt1TimerSearch = 1101,
  kOpt1TimerBasis = 1102,
  kOpt1TimerInterval = 1103,
  kOpt1WindowsExtendedScan = 1104,
  kOpt1WindowsNameScan = 1105,
  kOpt1SnmpScan = 1106,
  kOpt1FingerPrintScan = 1107,
  kOpt1PortScan = 1108,
  kOpt1PortScanServices = 1109,  // button: the port-scan services
  kOpt1SnmpResourceScan = 1110,
  kOpt1DiskUnit = 1111,
  kOpt1WarningNotice = 1112,
  kOpt1CpuLevel = 1113,
  kOpt1MemoryLevel = 1114,
  kOpt1StorageLevel = 1115,
  kOpt1ProcessLevel = 1116,
  kOpt1NotifyNewAlerts = 1117,
  kOpt1NotifyByMail = 1118,
  kOpt1AlertMailText = 1119,  // button: the text of the mail on new alert devices
  kOpt1NotifyByQueue = 1120,  // not offered
  kOpt1BasisLabel = 561,
  kOpt1IntervalLabel = 562,
  kOpt1DiskUnitLabel = 563,
  kOpt1LevelLabelFirst = 564,  // the warning levels' labels, 564 to 570
  kOpt1LevelLabelLast = 570,
};

enum SearchOption2Control : int {
  kOpt2SystemInfo = 1101,
  kOpt2Software = 1102,
  kOpt2InstallChangeMail = 1103,
  kOpt2ChangeMailText = 1104,  // button: the text of the mail on installation changes
};

// Entries of the timer basis list, and the interval lists by basis index.
inline constexpr int kTimerBasisMinutes = 0;
inline constexpr int kTimerBasisHours = 1;
inline constexpr int kTimerBasisHourOfDay = 2;

// The most characters of the level edits.
inline constexpr int kLevelEditLimit = 2;
inline constexpr int kProcessEditLimit = 3;

void SearchOption1Fill(SearchSheet& sheet);
void SearchOption1Command(SearchSheet& sheet, int controlId);
// Stores the page into the copy; numbers out of range take their defaults. `now` is the local
// time in seconds since 2000.
void SearchOption1Apply(SearchSheet& sheet, uint32_t now);

void SearchOption2Fill(SearchSheet& sheet);
void SearchOption2Command(SearchSheet& sheet, int controlId);
void SearchOption2Apply(SearchSheet& sheet);

}  // namespace kestrin
