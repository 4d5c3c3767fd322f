#pragma once
// The files in which the engine keeps the client disk reports: a folder per client host in the
// Smart folder, named by the host's MAC text, and in it a folder per drive, named by the drive.
//
// The Smart folder and everything in it may be changed by any member of the group "kestrin",
// while the engine writes there as root. Every folder is therefore made and every file written
// through the shared-file layer: a symbolic link on the way is refused, a name that is a link, a
// FIFO, a folder or a second name of another file is never opened or followed, and a replaced
// file is swapped in whole by a rename.
//
// The reports come unauthenticated from anywhere the port is reachable, so what they leave on disk
// is bounded. Strangers and stored devices' MACs from elsewhere (engine/report/known_clients.h)
// each have kClientFoldersPerHour new folders (of hosts and of drives) an hour of their own, which
// the other kinds cannot spend, since a MAC is only a claim; of those, one sender (the address a
// report came from) may make kClientFoldersPerSenderHour, so that no one sender can spend the
// hour's budget for its whole kind. A known client reporting from home has
// kClientFoldersPerKnownClientHour folders an hour of its own, which nobody else can spend: no
// budget is shared among known clients, so reports that pass for some of them cannot keep another
// one's new drive out (how many there are is bounded by the stored list, what they hold by the
// Smart folder's bound). A report that needs one more is stored no further (logged once a
// minute); and every history file keeps only its newest lines or records within its limit, the
// oldest going first. The whole Smart folder is bounded too (engine/report/smart_folder_bound.h):
// where a report's kind has no room there, it makes no folder and adds to no history at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/report/known_clients.h"

namespace kestrin {

// New client folders (host and drive folders together) made in one hour at most, for strangers and
// for stored devices' MACs from elsewhere each, and for one sender: room for two new clients of
// ten drives each.
inline constexpr uint32_t kClientFoldersPerHour = 100;
inline constexpr uint32_t kClientFoldersPerSenderHour = 22;
// New folders of one known client reporting from home in an hour: its host folder and ten drives,
// twice.
inline constexpr uint32_t kClientFoldersPerKnownClientHour = 22;

// What one report may add to the Smart folder: whose budget its new folders come from, and whether
// the Smart folder has no room for its kind (no new folder and no new history then).
struct ClientStoreTerms {
  ClientOrigin origin;
  std::string host;  // the report's MAC text: a known client's budget
  bool atLimit = false;
};

// The history files' limits: a file that grows past its limit loses its oldest lines or records
// until at most three quarters of the limit are left.
inline constexpr uint32_t kSmartStatusHistoryMaxBytes = 1u << 20;  // Smart_Hist.list
inline constexpr uint32_t kSmartLineHistoryMaxBytes = 64u << 10;   // Attribute*.txt, Temperature
inline constexpr uint32_t kSmartRecordHistoryMax = 1000;           // records of the .hist files

// Files of a host folder.
inline constexpr char kSmartPostTimeFile[] = "Smart_Post.time";       // time of receipt, replaced
inline constexpr char kSmartPostInfoFile[] = "Smart_Post.info";       // host fields, replaced
inline constexpr char kSmartDriveListFile[] = "Smart_Hddl.info";      // drive names and states
inline constexpr char kSmartPrinterFile[] = "Smart_Prin.list";        // part 6, replaced
inline constexpr char kSmartExtraFile[] = "Smart_Etc1.info";          // part 7, replaced
inline constexpr char kSmartStatusHistoryFile[] = "Smart_Hist.list";  // status lines, appended

// Files of a drive folder. An attribute's file is "Attribute%02X.txt" with its id.
inline constexpr char kSmartAttributePrefix[] = "Attribute";
inline constexpr char kSmartAttributeSuffix[] = ".txt";
inline constexpr char kSmartTemperatureFile[] = "Temperature.txt";
inline constexpr char kSmartDataHistoryFile[] = "Smart_Data.hist";
inline constexpr char kSmartDataLatestFile[] = "Smart_Data.lows";
inline constexpr char kSmartStatusLatestFile[] = "Smart_Data.nows";
inline constexpr char kSmartUsageHistoryFile[] = "Smart_drive.hist";
inline constexpr char kSmartUsageLatestFile[] = "Smart_drive.nows";
inline constexpr char kSmartUsageTextFile[] = "Smart_drive.char";

// "<folder>/<name>", the name given in code page 932.
std::u16string ClientPathJoin(const std::u16string& folder, std::string_view name);

// Makes the folder when it is missing, within the hour's budget of new folders that `terms` names
// (of the report's kind and of its sender or, from home, of its client), unless the Smart folder
// has no room for its kind. True when the folder is there; false when it could not be made,
// a budget is spent (logged once a minute), the Smart folder is at its limit, or something that
// is not a folder stands at its name.
bool ClientFolderMake(const std::u16string& folder, const ClientStoreTerms& terms);

// Logs a report that was not stored whole (`text`), once a minute at most, counting the others.
void ClientStoreRefusalLog(std::u16string_view text);

// Logs the count of refusals since the last line when a line is due, or at once with `now`.
void ClientFolderRefusalsFlush(bool now);

// Tests only: a fresh hour, with `perHour` new folders allowed in it for each kind, `perSender` of
// one sender, `perKnown` of one known client from home.
void ClientFolderBudgetResetForTest(uint32_t perHour = kClientFoldersPerHour,
                                    uint32_t perSender = kClientFoldersPerSenderHour,
                                    uint32_t perKnown = kClientFoldersPerKnownClientHour);

// Replaces the whole file `name` in `folder` with `bytes`. False when it could not be written.
bool ClientFileReplace(const std::u16string& folder, std::string_view name, std::string_view bytes);

// Appends `bytes` (whole lines) at the exact end of the history file, which is made when missing;
// past `maxBytes` its oldest lines go.
bool ClientFileAppend(const std::u16string& folder, std::string_view name, std::string_view bytes,
                      uint32_t maxBytes);

// Appends one record of `size` bytes after the last whole record of the history file (a record cut
// short by an earlier failure is written over), making the file when missing; past `maxRecords`
// its oldest records go.
bool ClientRecordAppend(const std::u16string& folder, std::string_view name, const void* record,
                        size_t size, uint32_t maxRecords);

// Cuts the history file `name` in `folder` to its newest `entries` lines (recordSize 0) or whole
// records, leaving a file longer than its limit `maxBytes` lets a report make as it is. True when
// it was cut; false when it held no more than that, or could not be read or written.
bool ClientHistoryKeepNewest(const std::u16string& folder, std::string_view name, uint32_t maxBytes,
                             size_t recordSize, size_t entries = 1);

}  // namespace kestrin
