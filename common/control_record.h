#pragma once
// The settings record that the engine and the manager share: the search groups with their
// switching hubs, the search conditions, the timer schedule, notification options and thresholds,
// the site name and the SNMP defaults. It is kept whole in KestrinBase.ctl in the installation
// folder, exactly as held in memory (little-endian, texts Shift_JIS and NUL-terminated inside
// their field, options 1 on and 2 off, times in seconds since 2000-01-01 local time).

#include <cstddef>
#include <cstdint>

namespace kestrin {

inline constexpr int kMaxGroups = 10;
inline constexpr int kMaxSwitchesPerGroup = 10;

// Option bytes.
inline constexpr uint8_t kOptionOn = 1;
inline constexpr uint8_t kOptionOff = 2;

inline constexpr char kDefaultSiteName[] = "Local Kestrin";
inline constexpr char kDefaultReadCommunity[] = "quorly";
inline constexpr char kDefaultWriteCommunity[] = "mendora";
inline constexpr size_t kMaxNameBytes = 38;       // group, hub and site names
inline constexpr size_t kMaxCommunityBytes = 22;  // SNMP communities

#pragma pack(push, 1)

// One registered switching hub inside its group.
struct SwitchSlot {
  uint8_t address[4];    // IPv4 address, octets in written order
  uint8_t mask[4];       // address mask (virtual hubs only)
  uint16_t snmpRetries;  // 0..3
  uint16_t snmpTimeout;  // hundredths of a second, 300..1000
  uint8_t unused12[30];
  uint8_t statusAlertItems;          // bit 0 temperature, 1 CPU, 2 memory
  uint8_t trafficAlertItems;         // bits 0..5: rx bytes, tx bytes, rx/tx discards, rx/tx errors
  uint8_t sentDiscardThreshold;      // packets, 1..199
  uint8_t sentErrorThreshold;        // 1..199
  uint8_t receivedDiscardThreshold;  // 1..199
  uint8_t receivedErrorThreshold;    // 1..199
  uint16_t receivedBytesThreshold;   // 1..999
  uint16_t sentBytesThreshold;       // 1..999
  uint16_t switchId;                 // unique, never reused
  uint8_t alertEnables;              // bit 0 status alerts, bit 1 traffic alerts
  uint8_t mailEnables;               // bit 0 on status alerts, bit 1 on traffic alerts
  uint32_t registeredAt;             // seconds since 2000
  uint32_t addressKey;               // the address as a number, first octet most significant
  uint8_t temperatureThreshold;      // 21..99
  uint8_t cpuThreshold;              // percent, 1..99
  uint8_t memoryThreshold;           // percent, 1..99
  uint8_t collectTraffic;            // 1/0
  uint8_t addressClass;              // 1..4 by the first octet
  uint8_t unused69;
  uint8_t virtualHub;       // 1: registered without an SNMP agent
  uint8_t treeWork;         // the tree pane's work byte; no meaning in the file
  char readCommunity[24];   // at most 22 bytes
  char writeCommunity[24];  // at most 22 bytes
  char name[40];            // at most 38 bytes, unique within the group (ASCII case aside)
};

// One search group with up to ten hubs; the first switchCount slots are in use, packed.
struct GroupRecord {
  uint16_t groupId;  // unique, never reused
  uint8_t switchCount;
  uint8_t unused3;
  uint32_t registeredAt;  // seconds since 2000
  uint8_t unused8[100];
  char name[40];  // first byte above 0x20, at most 38 bytes, unique (ASCII case aside)
  SwitchSlot switches[kMaxSwitchesPerGroup];
};

struct ControlRecord {
  uint8_t reserved0[8];      // kept as found
  uint32_t sealedAt;         // time of the last sealing save
  uint8_t reserved12[4];     // kept as found
  uint8_t groupCount;        // groups in use, 0..10
  uint8_t snmpRetries;       // 0..3
  uint16_t snmpTimeout;      // hundredths of a second
  uint8_t timerSearch;       // option
  uint8_t timerInterval;     // list index of the interval, read by its basis
  uint16_t timerBasis;       // 1 hour of the day, 2 every N hours, 3 every N minutes
  uint32_t nextTimerSearch;  // 0: the engine computes it
  uint32_t crc;              // CRC-32 of bytes 32..17615 (the seal)
  uint8_t showLostDevices;
  uint8_t lookUpHostNames;
  uint8_t pingSearch;
  uint8_t windowsExtendedScan;
  uint8_t windowsNameScan;
  uint8_t snmpScan;
  uint8_t portScan;
  uint8_t fingerPrintScan;
  uint8_t snmpResourceScan;
  uint8_t engineOption41;  // read by the engine's search, not shown by the manager
  uint8_t engineOption42;
  uint8_t arpConsistencyCheck;
  uint8_t scanOnlyPingAnswered;
  uint8_t option45;  // not shown by the manager
  uint8_t warningNotice;
  uint8_t engineOption47;
  uint8_t newDeviceHighlight;  // 1 bold, 2 bold and red, 3 not highlighted
  uint8_t collectSystemInfo;
  uint8_t collectSoftware;
  uint8_t mailOnInstallChange;
  uint8_t notifyUnreachableSwitches;
  uint8_t probeBurstSize;     // requests per burst of the probes (engine only)
  uint8_t probeBurstPauseMs;  // pause after each burst (engine only)
  uint8_t reserved55;         // kept as found
  uint8_t notifyNewAlerts;
  uint8_t notifyNewAlertsCopy;  // 1 whenever byte 56 is on
  uint8_t notifyMethod;         // 0 none, 1 mail, 2 MSMQ, 3 both
  uint8_t cpuThreshold;         // percent
  uint8_t memoryThreshold;      // percent
  uint8_t storageThreshold;     // percent
  uint16_t processThreshold;    // process count
  uint8_t serviceEnables[16];   // per service slot, 1 on 0 off; port in servicePorts[i]
  uint8_t unused80[16];
  GroupRecord groups[kMaxGroups];  // the first groupCount are in use, packed
  char siteName[40];               // at most 38 bytes
  char nameCompare;                // '0' names compared with case, '1' without
  char listDate;                   // '0' lists show the detection date, '1' the update date
  uint16_t nextGroupId;
  uint16_t nextSwitchId;
  uint8_t activeDirectory;   // option
  uint8_t diskSizeUnit;      // 1 = 1024 KB, 2 = 1000 KB, 255 not chosen
  uint8_t reserved17624[8];  // kept as found
  char readCommunity[24];    // at most 22 bytes
  char writeCommunity[24];   // at most 22 bytes
  char adDomain[24];
  char adUser[24];
  char adPassword[24];        // user data, stored as typed
  uint16_t servicePorts[16];  // 0: not set
  uint8_t unused17784[32];
  uint8_t searchSheetMark;  // 55, written by every apply of the search conditions
  uint8_t unused17817;
  uint8_t engineByte17818;     // written 0 by the search conditions
  uint8_t logSnmpSweepErrors;  // written 2 by the search conditions; the engine logs no device
                               // the description sweep finds silent, whatever it holds: the
                               // search end line counts them
  uint8_t unused17820[52];
};

#pragma pack(pop)

static_assert(sizeof(SwitchSlot) == 160);
static_assert(offsetof(SwitchSlot, snmpRetries) == 8);
static_assert(offsetof(SwitchSlot, snmpTimeout) == 10);
static_assert(offsetof(SwitchSlot, statusAlertItems) == 42);
static_assert(offsetof(SwitchSlot, sentDiscardThreshold) == 44);
static_assert(offsetof(SwitchSlot, receivedErrorThreshold) == 47);
static_assert(offsetof(SwitchSlot, receivedBytesThreshold) == 48);
static_assert(offsetof(SwitchSlot, sentBytesThreshold) == 50);
static_assert(offsetof(SwitchSlot, switchId) == 52);
static_assert(offsetof(SwitchSlot, alertEnables) == 54);
static_assert(offsetof(SwitchSlot, registeredAt) == 56);
static_assert(offsetof(SwitchSlot, addressKey) == 60);
static_assert(offsetof(SwitchSlot, temperatureThreshold) == 64);
static_assert(offsetof(SwitchSlot, collectTraffic) == 67);
static_assert(offsetof(SwitchSlot, addressClass) == 68);
static_assert(offsetof(SwitchSlot, virtualHub) == 70);
static_assert(offsetof(SwitchSlot, treeWork) == 71);
static_assert(offsetof(SwitchSlot, readCommunity) == 72);
static_assert(offsetof(SwitchSlot, writeCommunity) == 96);
static_assert(offsetof(SwitchSlot, name) == 120);

static_assert(sizeof(GroupRecord) == 1748);
static_assert(offsetof(GroupRecord, switchCount) == 2);
static_assert(offsetof(GroupRecord, registeredAt) == 4);
static_assert(offsetof(GroupRecord, name) == 108);
static_assert(offsetof(GroupRecord, switches) == 148);

static_assert(sizeof(ControlRecord) == 17872);
static_assert(offsetof(ControlRecord, sealedAt) == 8);
static_assert(offsetof(ControlRecord, groupCount) == 16);
static_assert(offsetof(ControlRecord, snmpRetries) == 17);
static_assert(offsetof(ControlRecord, snmpTimeout) == 18);
static_assert(offsetof(ControlRecord, timerSearch) == 20);
static_assert(offsetof(ControlRecord, timerInterval) == 21);
static_assert(offsetof(ControlRecord, timerBasis) == 22);
static_assert(offsetof(ControlRecord, nextTimerSearch) == 24);
static_assert(offsetof(ControlRecord, crc) == 28);
static_assert(offsetof(ControlRecord, showLostDevices) == 32);
static_assert(offsetof(ControlRecord, snmpResourceScan) == 40);
static_assert(offsetof(ControlRecord, arpConsistencyCheck) == 43);
static_assert(offsetof(ControlRecord, newDeviceHighlight) == 48);
static_assert(offsetof(ControlRecord, probeBurstSize) == 53);
static_assert(offsetof(ControlRecord, reserved55) == 55);
static_assert(offsetof(ControlRecord, notifyNewAlerts) == 56);
static_assert(offsetof(ControlRecord, notifyMethod) == 58);
static_assert(offsetof(ControlRecord, cpuThreshold) == 59);
static_assert(offsetof(ControlRecord, storageThreshold) == 61);
static_assert(offsetof(ControlRecord, processThreshold) == 62);
static_assert(offsetof(ControlRecord, serviceEnables) == 64);
static_assert(offsetof(ControlRecord, unused80) == 80);
static_assert(offsetof(ControlRecord, groups) == 96);
static_assert(offsetof(ControlRecord, siteName) == 17576);
static_assert(offsetof(ControlRecord, nameCompare) == 17616);
static_assert(offsetof(ControlRecord, listDate) == 17617);
static_assert(offsetof(ControlRecord, nextGroupId) == 17618);
static_assert(offsetof(ControlRecord, nextSwitchId) == 17620);
static_assert(offsetof(ControlRecord, activeDirectory) == 17622);
static_assert(offsetof(ControlRecord, diskSizeUnit) == 17623);
static_assert(offsetof(ControlRecord, reserved17624) == 17624);
static_assert(offsetof(ControlRecord, readCommunity) == 17632);
static_assert(offsetof(ControlRecord, writeCommunity) == 17656);
static_assert(offsetof(ControlRecord, adDomain) == 17680);
static_assert(offsetof(ControlRecord, adUser) == 17704);
static_assert(offsetof(ControlRecord, adPassword) == 17728);
static_assert(offsetof(ControlRecord, servicePorts) == 17752);
static_assert(offsetof(ControlRecord, unused17784) == 17784);
static_assert(offsetof(ControlRecord, searchSheetMark) == 17816);
static_assert(offsetof(ControlRecord, engineByte17818) == 17818);
static_assert(offsetof(ControlRecord, logSnmpSweepErrors) == 17819);
static_assert(offsetof(ControlRecord, unused17820) == 17820);

inline constexpr uint32_t kControlRecordSize = sizeof(ControlRecord);

// Writes the first-start defaults into the record, leaving every byte they do not name as it was
// (the reserved bytes, the service enables and ports, the Active Directory texts, groups 2..9).
// `now` (seconds since 2000) is the time of the last change, of the next timer search and the
// registration time of the two default groups, which are written whole: "Group1" (id 1) and
// "Group2" (id 2), without hubs. The CRC field becomes 0.
void ControlRecordApplyDefaults(ControlRecord& record, uint32_t now);

// A cleared record with the defaults applied (CRC still 0; the writer seals it).
ControlRecord ControlRecordDefaults(uint32_t now);

// Identities and names of the two default groups.
inline constexpr uint16_t kDefaultGroupIds[2] = {1, 2};
inline constexpr const char* kDefaultGroupNames[2] = {"Group1", "Group2"};

// A hub slot with the thresholds a new registration starts from (packets 10, bytes 5,
// temperature 50, CPU and memory 70); everything else 0.
SwitchSlot SwitchSlotDefaults();

// The counts of a record that came from a file, clamped to the capacity of their tables.
// Stored counts above it are cut back in place; returns true when anything was cut.
bool ControlRecordClampCounts(ControlRecord& record);
inline int GroupsInUse(const ControlRecord& record) {
  return record.groupCount < kMaxGroups ? record.groupCount : kMaxGroups;
}
inline int SwitchesInUse(const GroupRecord& group) {
  return group.switchCount < kMaxSwitchesPerGroup ? group.switchCount : kMaxSwitchesPerGroup;
}

}  // namespace kestrin
