#pragma once
// The search log and the search-state file, as the engine writes them and the manager reads them.
//
// "Scan%d%02d.log" in the ApplicationLog folder (ScanFileName with ScanYearSlot and the month of
// the search's start, common/stored_data.h): one 88-byte ScanLogRecord per search, appended when
// the search starts and rewritten in place when it ends. Every byte that no field fills is a space
// (0x20); numbers are little-endian.
//
// "ScanNow.date" in the ApplicationLog folder: the start of the running or last search as the 19
// characters "%04d/%02d/%02d %02d:%02d:%02d" and a NUL, replaced whole at every search start.

#include <cstddef>
#include <cstdint>

namespace kestrin {

inline constexpr char kScanNowFileName[] = "ScanNow.date";
inline constexpr uint32_t kScanNowBytes = 20;

// The year slot of the monthly log and report names: 1..5, so that a slot comes back every five
// years. Years before 2000 have no slot (0).
inline constexpr int ScanYearSlot(int year) { return year < 2000 ? 0 : (year - 2000) % 5 + 1; }

// The phases whose durations the log keeps, in the order of their fields.
enum ScanLogPhase : int {
  kScanPhaseHubPoll,  // from the search's start to the end of the hub poll
  kScanPhaseAlive,    // ICMP and ARP alive marks
  kScanPhaseNetbios,
  kScanPhaseServerInfo,
  kScanPhaseSnmp,
  kScanPhaseServices,
  kScanPhaseUnixBanner,
  kScanPhaseHostResources,
  kScanPhaseDns,
  kScanPhaseCount,
};

// Values of the mode, ending and new-device characters.
inline constexpr char kScanLogTimer = 'T';
inline constexpr char kScanLogManual = 'M';
inline constexpr char kScanLogNormal = 'N';
inline constexpr char kScanLogCancelled = 'C';
// A search that ran to its end but lost a phase (common/probe_faults.h); the manager's history
// list shows every ending other than N and C as "異常終了".
inline constexpr char kScanLogPhaseFailed = 'E';

// Bits of the hub alert summary.
inline constexpr uint8_t kSummaryHealthAlert = 0x01;
inline constexpr uint8_t kSummaryTrafficAlert = 0x02;

#pragma pack(push, 1)
struct ScanLogRecord {
  uint32_t startedAt;    // seconds since 2000-01-01, local time
  uint32_t durationMs;   // 0 until the end
  char startText[14];    // YYYYMMDDhhmmss
  char endText[14];      // the same form; spaces until the end
  char mode;             // kScanLogTimer / kScanLogManual
  char ending;           // space until the end, then kScanLog{Normal,Cancelled,PhaseFailed}
  char dash;             // '-'
  char newDevicesFound;  // '0'; '1' at the end when new devices were found
  uint16_t phaseMs[kScanPhaseCount];  // each modulo 65,536; 0 for a phase that did not run
  uint8_t hubAlertSummary;            // kSummary* bits
  uint8_t zero59;
  uint16_t zero60;
  uint16_t zero62;
  uint16_t durationSeconds;
  char counts[20];  // "%04d" x 5: registered hubs, recognised hubs, devices, newly white-listed,
                    // alert devices; spaces until the end
  char lineEnd[2];  // CR LF
};
#pragma pack(pop)
static_assert(sizeof(ScanLogRecord) == 88);
static_assert(offsetof(ScanLogRecord, durationMs) == 4);
static_assert(offsetof(ScanLogRecord, startText) == 8);
static_assert(offsetof(ScanLogRecord, endText) == 22);
static_assert(offsetof(ScanLogRecord, mode) == 36);
static_assert(offsetof(ScanLogRecord, ending) == 37);
static_assert(offsetof(ScanLogRecord, dash) == 38);
static_assert(offsetof(ScanLogRecord, newDevicesFound) == 39);
static_assert(offsetof(ScanLogRecord, phaseMs) == 40);
static_assert(offsetof(ScanLogRecord, hubAlertSummary) == 58);
static_assert(offsetof(ScanLogRecord, zero59) == 59);
static_assert(offsetof(ScanLogRecord, zero60) == 60);
static_assert(offsetof(ScanLogRecord, zero62) == 62);
static_assert(offsetof(ScanLogRecord, durationSeconds) == 64);
static_assert(offsetof(ScanLogRecord, counts) == 66);
static_assert(offsetof(ScanLogRecord, lineEnd) == 86);

}  // namespace kestrin
