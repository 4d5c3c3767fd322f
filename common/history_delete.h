#pragma once
// hist_dele.ctl in the installation folder: when the engine deletes old history, 80 bytes of
// ASCII digits.

#include <cstddef>
#include <cstdint>

#include "common/path_arg.h"

namespace kestrin {

#pragma pack(push, 1)
struct HistoryDeleteRecord {
  char basis;           // '2' years, '1' months
  char backup;          // '1' back up deleted data, '0' not
  char period[2];       // "01".."05" years or "06".."18" months
  char month[2];        // deletion month "01".."12" (years basis)
  char keptAsRead[74];  // bytes 6..79; the engine reads the device expiry at 20..23 in it
};
#pragma pack(pop)

static_assert(sizeof(HistoryDeleteRecord) == 80);
static_assert(offsetof(HistoryDeleteRecord, period) == 2);
static_assert(offsetof(HistoryDeleteRecord, month) == 4);
static_assert(offsetof(HistoryDeleteRecord, keptAsRead) == 6);

// Device expiry, in record bytes 20..23: '1' at 20 switches it on, 21..23 are the days as three
// digits.
inline constexpr size_t kHistoryExpiryFlagAt = 20;
inline constexpr size_t kHistoryExpiryDaysAt = 21;

// The device expiry's days, or 0 when it is off.
int HistoryDeleteExpiryDays(const HistoryDeleteRecord& record);

// The first-start record: years basis, no backup, one year, deletion in April ("200104"), then
// '0' in bytes 6..19, "0090" in 20..23 and spaces to the end.
HistoryDeleteRecord HistoryDeleteDefaults();

// Reads record 1. Returns 0, -53 for a file shorter than the record (record untouched) or the
// open code (-46 when missing).
int HistoryDeleteRead(const PathArg& path, HistoryDeleteRecord& record, uint32_t* errOut);

// Writes the record as the whole file.
int HistoryDeleteWrite(const PathArg& path, const HistoryDeleteRecord& record, uint32_t* errOut);

// Writes the default record when the file is missing, shorter than a record or starts with a 0
// byte. Returns 1 when it wrote the defaults, 0 when the file was kept, or a negative code (a file
// that cannot be read for any other reason is kept).
int HistoryDeleteEnsureDefaults(const PathArg& path, uint32_t* errOut);

}  // namespace kestrin
