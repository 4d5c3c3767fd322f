#pragma once
// Where the stored search results live, as both programs name them: the sub-folders of the data
// folder (ProjectLocation), the device and alert lists, and the monthly search logs and reports in
// the ApplicationLog folder.

#include <string>
#include <string_view>
#include <vector>

#include "common/path_arg.h"

namespace kestrin {

// Sub-folders of the data folder.
inline constexpr char kSwitchStateFolder[] = "ABCD";  // the hubs' "%05d.swh" state files
inline constexpr char kGroupDataFolder[] = "Base";    // one "%05d" folder per group
inline constexpr char kDeviceDataFolder[] = "Devs";   // per-device and per-hub files
inline constexpr char kClientReportFolder[] = "Smart";

inline constexpr char kDeviceListFileName[] = "device_list.all";  // in the installation folder
inline constexpr char kAlertDeviceFileName[] = "alert_dev.List";  // in the data folder

// Search logs and reports: "Scan%d%02d.log" and "Scan%d%02d.report" for a year slot 1..5 and a
// month 1..12; month 0 gives the older names "Scan%d.log" and "Scan%d.report".
inline constexpr char kScanLogSuffix[] = ".log";
inline constexpr char kScanReportSuffix[] = ".report";
std::string ScanFileName(int slot, int month, std::string_view suffix);
// Every search log's and report's name of slots 0..5, in both the monthly and the older form.
std::vector<std::string> ScanFileNames();

// Deletes every search log and report of slots 0..5, in both the monthly and the older form,
// from the ApplicationLog folder. Files that cannot be deleted stay. Returns 0, or the Windows
// error of the first file that was there and could not be deleted.
uint32_t ScanFilesDeleteAll(const PathArg& applicationLogFolder);

// A hub's state file in the "ABCD" folder: its switch number as "%05d" followed by ".swh".
inline constexpr char kSwitchHistorySuffix[] = ".swh";
std::string SwitchHistoryFileName(unsigned switchNumber);

// The per-device file of a MAC: "%02X-%02X-%02X-%02X-%02X-%02X" followed by `suffix`.
std::string DeviceFileName(const unsigned char (&mac)[6], std::string_view suffix);

}  // namespace kestrin
