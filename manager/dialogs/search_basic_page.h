#pragma once
// The first page of the search-condition sheet: the basic settings (ARP consistency, the PING
// search and what depends on it, new-device highlighting, the site name, the SNMP defaults and
// the greyed Active Directory connection).

#include "manager/dialogs/dialog_form.h"

namespace kestrin {

struct Manager;
struct ControlRecord;
struct SearchSheet;

enum SearchBasicControl : int {
  kBasicArpConsistency = 1101,
  kBasicPingSearch = 1102,
  kBasicHostNames = 1103,
  kBasicShowLostDevices = 1104,
  kBasicScanOnlyPingAnswered = 1105,
  kBasicNotifyUnreachable = 1106,
  kBasicHighlightNew = 1107,
  kBasicHighlightRed = 1108,
  kBasicSiteName = 1109,
  kBasicSnmpRetries = 1110,
  kBasicSnmpTimeout = 1111,
  kBasicReadCommunity = 1112,
  kBasicWriteCommunity = 1113,
  kBasicActiveDirectory = 1114,
  kBasicAdDomain = 1115,
  kBasicAdUser = 1116,
  kBasicAdPassword = 1117,
};

// Longest texts of the page's edits, in characters.
inline constexpr int kBasicNameEditLimit = 64;
inline constexpr int kBasicRetriesEditLimit = 1;
inline constexpr int kBasicTimeoutEditLimit = 4;

// Active Directory texts hold at most this many bytes.
inline constexpr size_t kActiveDirectoryTextMaxBytes = 22;

// Bounds of the SNMP defaults, and what a value outside them becomes.
inline constexpr int kSnmpRetriesMax = 3;
inline constexpr int kSnmpTimeoutMinSeconds = 3;
inline constexpr int kSnmpTimeoutMaxSeconds = 10;
inline constexpr int kSnmpTimeoutFallbackSeconds = 3;

void SearchBasicFill(SearchSheet& sheet);
void SearchBasicCommand(SearchSheet& sheet, int controlId);
// Checks every text first; on a refusal fills `refusal`, puts the values in force back into the
// refused edits and returns false with the copy untouched.
bool SearchBasicApply(const Manager& manager, SearchSheet& sheet, DialogRefusal& refusal);

}  // namespace kestrin
