#pragma once
// The history deletion: old monthly search logs and reports go by the retention set in
// hist_dele.ctl (common/history_delete.h), and, when device expiry is on, devices that no search
// has seen for the set number of days leave both device lists with their per-device files. Each
// device removed so is recorded in "delete_hist.list" (installation folder), which nothing reads:
// one 44-byte DeleteHistoryRecord appended per device, little-endian.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrin {

inline constexpr char kDeleteHistoryFileName[] = "delete_hist.list";

#pragma pack(push, 1)
struct DeleteHistoryRecord {
  uint32_t removedAt;  // seconds since 2000-01-01 local time
  uint16_t groupId;    // the device's DeviceListRecord fields
  uint16_t switchNumber;
  uint32_t registeredAt;
  uint32_t deviceId;
  uint32_t lastAlive;
  char addressText[16];
  uint8_t mac[8];
};
#pragma pack(pop)
static_assert(sizeof(DeleteHistoryRecord) == 44);
static_assert(offsetof(DeleteHistoryRecord, groupId) == 4);
static_assert(offsetof(DeleteHistoryRecord, switchNumber) == 6);
static_assert(offsetof(DeleteHistoryRecord, registeredAt) == 8);
static_assert(offsetof(DeleteHistoryRecord, deviceId) == 12);
static_assert(offsetof(DeleteHistoryRecord, lastAlive) == 16);
static_assert(offsetof(DeleteHistoryRecord, addressText) == 20);
static_assert(offsetof(DeleteHistoryRecord, mac) == 36);

// One monthly search log and report pair: "Scan<slot><month>" (common/stored_data.h).
struct ScanMonth {
  int slot;   // 1..5
  int month;  // 1..12
  bool operator==(const ScanMonth&) const = default;
};

// The months whose search log and report go, at `year`/`month`, for a retention basis ('2' years,
// '1' months, anything else none), a period (years 1..5 or months 6..18; a period outside its
// range counts as 1 year or 6 months) and a deletion month (years basis: deletion runs only in the
// month before, of and after it).
std::vector<ScanMonth> HistoryDeleteMonths(char basis, int period, int deletionMonth, int year,
                                           int month);

// Runs the history deletion at the time `now` (seconds since 2000), holding DataLock but for the
// turns in which the device expiry lets it go (engine/store/device_expiry.h).
void HistoryDeleteAt(uint32_t now);

// HistoryDeleteAt the current local time.
void HistoryDelete();

}  // namespace kestrin
