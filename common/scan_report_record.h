#pragma once
// The monthly search report, as the engine writes it and the manager reads it (its scan detail
// and the hubs' search history): "Scan%d%02d.report" in the ApplicationLog folder (ScanFileName
// with ScanYearSlot and the month of the search's start, common/stored_data.h).
//
// One ScanReportRecord per search, appended at the exact end of the file, records following each
// other without an index: the 24-byte head, one 24-byte ScanReportHubEntry per hub of the engine's
// switch table in table order (none when the search was cancelled), then CR LF. A reader walks the
// file head by head, taking the number of entries from the head (0 when cancelled, else the
// registered hubs). Little-endian; times are seconds since 2000-01-01 local time.

#include <cstddef>
#include <cstdint>

namespace kestrin {

// Values of ScanReportHead::cancelled and ScanReportHead::manual.
inline constexpr uint8_t kScanReportCancelled = 1;
inline constexpr uint8_t kScanReportManual = 1;
inline constexpr uint8_t kScanReportTimer = 0;
// Values of ScanReportHubEntry::recognised.
inline constexpr uint8_t kScanReportHubRecognised = 1;
inline constexpr uint8_t kScanReportHubNotRecognised = 2;
// Bits of the alert bytes.
inline constexpr uint8_t kScanReportHealthAlert = 0x01;
inline constexpr uint8_t kScanReportTrafficAlert = 0x02;

#pragma pack(push, 1)
struct ScanReportHead {
  uint32_t searchStart;
  uint16_t registeredHubs;
  uint16_t answeredHubs;  // 0 when the search was cancelled
  uint32_t searchStartCopy;
  uint32_t searchEnd;  // the time of writing
  uint8_t cancelled;   // kScanReportCancelled, else 0
  uint8_t manual;      // kScanReportManual or kScanReportTimer
  uint8_t newDevices;  // 1 = devices never stored before were found
  uint8_t alerts;      // hub alert bits of the search
  uint8_t mailAlerts;  // the same bits, only for hubs with mail on
  // The kPhase* bits (common/probe_faults.h) of the phases that could not run, 0 when all ran or
  // the search was cancelled: a hub's search history shows such a search as "異常終了".
  uint8_t failedPhases;
  uint8_t zero22[2];
};

// One hub as the search left it (the fields of its SwitchEntry).
struct ScanReportHubEntry {
  uint16_t groupId;
  uint16_t switchNumber;
  uint8_t address[4];  // one byte per octet, first octet first
  uint8_t bridgeMac[6];
  uint8_t recognised;     // kScanReportHubRecognised / kScanReportHubNotRecognised
  uint8_t newDeviceSeen;  // 1 = a device never stored before was seen on the hub
  uint16_t macPortPairs;
  uint16_t newDevices;    // devices created from the hub's forwarding table
  uint16_t aliveDevices;  // 0xFFFF when the hub did not answer
  uint8_t accessPorts;    // low byte
  uint8_t interfaces;     // low byte
};
#pragma pack(pop)

static_assert(sizeof(ScanReportHead) == 24);
static_assert(offsetof(ScanReportHead, registeredHubs) == 4);
static_assert(offsetof(ScanReportHead, answeredHubs) == 6);
static_assert(offsetof(ScanReportHead, searchStartCopy) == 8);
static_assert(offsetof(ScanReportHead, searchEnd) == 12);
static_assert(offsetof(ScanReportHead, cancelled) == 16);
static_assert(offsetof(ScanReportHead, manual) == 17);
static_assert(offsetof(ScanReportHead, newDevices) == 18);
static_assert(offsetof(ScanReportHead, alerts) == 19);
static_assert(offsetof(ScanReportHead, mailAlerts) == 20);
static_assert(offsetof(ScanReportHead, failedPhases) == 21);

static_assert(sizeof(ScanReportHubEntry) == 24);
static_assert(offsetof(ScanReportHubEntry, switchNumber) == 2);
static_assert(offsetof(ScanReportHubEntry, address) == 4);
static_assert(offsetof(ScanReportHubEntry, bridgeMac) == 8);
static_assert(offsetof(ScanReportHubEntry, recognised) == 14);
static_assert(offsetof(ScanReportHubEntry, newDeviceSeen) == 15);
static_assert(offsetof(ScanReportHubEntry, macPortPairs) == 16);
static_assert(offsetof(ScanReportHubEntry, newDevices) == 18);
static_assert(offsetof(ScanReportHubEntry, aliveDevices) == 20);
static_assert(offsetof(ScanReportHubEntry, accessPorts) == 22);
static_assert(offsetof(ScanReportHubEntry, interfaces) == 23);

}  // namespace kestrin
