#pragma once
// The hub registration dialog's form: the values of its controls keyed by their ids, the alert
// settings it carries for the two threshold dialogs (SwitchEditBuffer), how a check box changes
// them, and which controls are enabled. The same form edits a registered hub ("update" form):
// its group and address are then fixed, and the virtual-hub box only shows what the hub is.

#include <cstdint>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "common/switch_entry.h"

namespace kestrin {

// Control ids of the hub dialog.
enum SwitchControl : int {
  kSwitchVirtualBox = 1101,
  kSwitchNameEdit = 1102,
  kSwitchGroupCombo = 1103,
  kSwitchAddress = 1104,
  kSwitchMask = 1105,
  kSwitchRetriesEdit = 1106,
  kSwitchTimeoutEdit = 1107,
  kSwitchReadCommunityEdit = 1108,
  kSwitchWriteCommunityEdit = 1109,
  kSwitchTrafficBox = 1110,
  kSwitchHealthAlertBox = 1111,
  kSwitchHealthAlertButton = 1112,
  kSwitchTrafficAlertBox = 1113,
  kSwitchTrafficAlertButton = 1114,
};
// Edit limits (characters) of the retries, time-out and community fields.
inline constexpr int kRetriesEditLimit = 1;
inline constexpr int kTimeoutEditLimit = 4;
inline constexpr int kCommunityEditLimit = 80;

// The alert item bits (kHealthTemperature .., kTrafficInOctets ..) and the bits of alertEnables
// and mailFlags (kMonitorHealth, kMonitorTraffic) are the switch entry's (common/switch_entry.h).

// The alert settings of the hub being registered or edited, shared with the two threshold
// dialogs, which change it only when they end with OK.
struct SwitchEditBuffer {
  uint8_t trafficItems = 0;
  uint8_t healthItems = 0;
  uint16_t rxErrorLimit = 10;  // packets, 1..199
  uint16_t rxDiscardLimit = 10;
  uint16_t txErrorLimit = 10;
  uint16_t txDiscardLimit = 10;
  uint16_t rxByteLimit = 5;  // units of 2^30 bytes, 1..999
  uint16_t txByteLimit = 5;
  uint16_t memoryLimit = 70;  // percent, 1..99
  uint16_t cpuLimit = 70;
  uint16_t temperatureLimit = 50;  // 21..99
  uint8_t mailFlags = 0;           // kMonitorHealth, kMonitorTraffic: mail on those alerts
  uint8_t alertEnables = 0;        // kMonitorHealth (box 1111), kMonitorTraffic (box 1113)
  uint8_t collectTraffic = 0;      // 1: collect traffic (box 1110)
};

struct SwitchForm {
  bool update = false;         // editing a registered hub
  uint16_t switchId = 0;       // the hub edited
  std::vector<int> groups;     // the combo's entries: group indexes in the record
  int groupChoice = 0;         // the entry chosen in the combo
  bool groupLocked = false;    // the combo is greyed
  bool virtualAllowed = true;  // box 1101 may be used (no virtual hub is registered yet)

  bool virtualHub = false;        // box 1101
  std::u16string name;            // edit 1102
  uint8_t address[4] = {};        // control 1104
  uint8_t mask[4] = {};           // control 1105
  std::u16string retries;         // edit 1106
  std::u16string timeout;         // edit 1107, seconds
  std::u16string readCommunity;   // edit 1108
  std::u16string writeCommunity;  // edit 1109
  bool collectTraffic = false;    // box 1110
  bool healthAlerts = false;      // box 1111
  bool trafficAlerts = false;     // box 1113
  SwitchEditBuffer buffer;
};

// The form of a new hub. `params` {-1, group id} chooses that group and locks the choice; any
// other pair lets the user choose, starting from the first group.
SwitchForm NewSwitchFormOpen(const ControlRecord& record, int32_t first, int32_t second);

// The form of the registered hub with this id; false when no group holds it. `groupId` receives
// the hub's group.
bool UpdateSwitchFormOpen(const ControlRecord& record, uint16_t switchId, SwitchForm& form,
                          uint16_t& groupId);

// A check box (1101, 1110, 1111 or 1113) was checked or unchecked by the user: the form and its
// alert settings follow. Box 1101 does nothing in the update form.
void SwitchFormCheck(SwitchForm& form, int control, bool checked);

// Which controls are enabled. Labels follow their controls: the group label 562 the combo, the
// address label 563 the address, the mask label 568 the mask, the SNMP labels 564-567 `snmp`.
struct SwitchFormEnables {
  bool virtualBox = false;
  bool groupCombo = false;
  bool address = false;
  bool mask = false;
  bool snmp = false;  // edits 1106-1109
  bool collectTraffic = false;
  bool healthAlerts = false;
  bool healthAlertButton = false;
  bool trafficAlerts = false;
  bool trafficAlertButton = false;
};
SwitchFormEnables SwitchFormEnabled(const SwitchForm& form);

// The index in the record of the group the combo shows, or -1.
int SwitchFormGroup(const SwitchForm& form);

}  // namespace kestrin
