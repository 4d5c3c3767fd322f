#pragma once
// The history of one drive of a client host: its S.M.A.R.T. attributes, temperature, raw block,
// status line and the usage of the host's drives, kept in the drive's folder inside the host's
// folder (file names in engine/report/client_report_files.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/report/client_report_datagram.h"
#include "engine/report/client_report_files.h"

namespace kestrin {

// At most this many drives of the usage list are kept.
inline constexpr size_t kSmartUsageDrivesMax = 15;
// A temperature of this or less means that the drive gave none.
inline constexpr int32_t kSmartNoTemperature = -300;

#pragma pack(push, 1)
// One record of Smart_Data.hist, and the whole of Smart_Data.lows.
struct SmartDataRecord {
  char date[kSmartDateChars];  // the status line's first 19 characters
  char blank;                  // ' '
  uint8_t block[kSmartBlockBytes];
};

// One drive of the usage list; a record's entries without a drive are zero.
struct SmartUsageEntry {
  char letter;
  uint8_t zero[19];
  uint64_t numbers[3];  // as the client gave them
};

// One record of Smart_drive.hist, and the whole of Smart_drive.nows.
struct SmartUsageRecord {
  char date[kSmartDateChars];
  char zero;
  SmartUsageEntry drives[kSmartUsageDrivesMax];
};
#pragma pack(pop)
static_assert(sizeof(SmartDataRecord) == 2684);
static_assert(offsetof(SmartDataRecord, block) == 20);
static_assert(sizeof(SmartUsageEntry) == 44);
static_assert(offsetof(SmartUsageEntry, numbers) == 20);
static_assert(sizeof(SmartUsageRecord) == 680);
static_assert(offsetof(SmartUsageRecord, drives) == 20);

// One drive of the usage list.
struct DriveUsage {
  char letter = 0;
  uint64_t numbers[3] = {};
};

// The date of the values: the status line's first 19 characters (fewer when it is shorter).
std::string_view SmartDate(std::string_view statusLine);

// The drive's state text: field 24 (from 0) of the tab-separated status line, or "".
std::string_view SmartStateText(std::string_view statusLine);

// One line of an attribute's file.
struct SmartAttributeLine {
  uint8_t id;
  std::string line;
};

// The attribute lines of a block: none for the interface kinds that carry no attributes (3 and
// 19, and 4 with the flag set) or for a count of 0; at most kSmartAttributesMax.
std::vector<SmartAttributeLine> SmartAttributeLines(
    std::string_view date, std::span<const uint8_t, kSmartBlockBytes> block);

// The line of Temperature.txt, or nothing when the drive gave no temperature. A temperature
// below zero is written as its low byte.
std::optional<std::string> SmartTemperatureLine(std::string_view date,
                                                std::span<const uint8_t, kSmartBlockBytes> block);

// The usage list: entries separated by "/", each its drive letter and, from its fourth
// character, three decimal numbers separated by ","; at most kSmartUsageDrivesMax.
std::vector<DriveUsage> DriveUsageParse(std::string_view usageLine);

SmartDataRecord SmartDataRecordMake(std::string_view date,
                                    std::span<const uint8_t, kSmartBlockBytes> block);
SmartUsageRecord SmartUsageRecordMake(std::string_view date, const std::vector<DriveUsage>& drives);

// Smart_drive.char: "%c:%llu,%llu,%llu;" per drive with the numbers in millions (fractions
// dropped), then CR LF.
std::string SmartUsageText(const std::vector<DriveUsage>& drives);

// Stores one drive section in the folder `driveName` inside `hostFolder`: appends the status line
// to the host's status history, and writes the drive's files. Appends " - ", the state text and
// CR LF to `driveName` for the host's drive list. The caller has checked that the name may be a
// folder. A new drive folder is made within the budget that `terms` names; with the Smart folder
// at its limit, no folder is made and no history is added to (the latest values are written).
// Returns 0; a file that cannot be written is left as it was.
int SmartHistoryStore(const std::u16string& hostFolder, std::string_view statusLine,
                      std::string_view usageLine, std::span<const uint8_t, kSmartBlockBytes> block,
                      std::string& driveName, const ClientStoreTerms& terms);

}  // namespace kestrin
