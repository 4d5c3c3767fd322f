#pragma once
// The bound of the whole Smart folder. Each history file of a client and the new folders of an
// hour are bounded (engine/report/client_report_files.h), but clients are many and a drive folder
// may hold an attribute file for each of 256 ids, so reports that come from anywhere could still
// fill the disk over the hours. The Smart folder therefore has a limit on the sum of the sizes of
// its files: once it is reached, a report makes no new client or drive folder and adds nothing to
// any history; the files that a report replaces (its client's latest values) are still written.
// Nothing is ever removed to make room: made-up clients are always the newest, so removing the
// clients written longest ago would give real clients' history away for an outsider's. Only the
// data reset removes a client's folder; the administrator raises the limit or empties the folder.
//
// The sizes are kept per client folder and measured again for the client whose report was just
// stored; the whole folder is measured at the first report, and again at most once a minute while
// it stands at its limit, so that room made meanwhile (a folder emptied) is seen. The walk follows
// no link: the Smart folder is reached by the shared-path rule, and a link, FIFO or other
// non-folder inside it counts for nothing and is never entered.
//
// The limit is the configuration's "SmartFolderLimitMB" value in the engine's section, in MiB
// (1..1048576), kSmartFolderLimitDefaultMb without a usable one.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

inline constexpr char kValueSmartFolderLimit[] = "SmartFolderLimitMB";
inline constexpr uint64_t kSmartFolderLimitDefaultMb = 1024;
inline constexpr uint64_t kSmartFolderLimitMaxMb = 1u << 20;

// The limit in bytes from the configuration (the default when the value is missing, empty, or no
// whole number of MiB from 1 to kSmartFolderLimitMaxMb).
uint64_t SmartFolderLimitRead();

// The limit, in bytes; set by the report worker at its start.
void SmartFolderLimitSet(uint64_t bytes);
uint64_t SmartFolderLimit();

// Whether the Smart folder `smartFolder` has reached the limit; its total size goes to *total when
// given. Measures the whole folder when it was not measured yet, or once a minute at most while
// it stands at the limit.
bool SmartFolderAtLimit(const std::u16string& smartFolder, uint64_t* total = nullptr);

// After a report of the client folder `host` (its name in the Smart folder `smartFolder`) was
// stored: measures that client's folder again.
void SmartFolderClientMeasured(const std::u16string& smartFolder, std::string_view host);

// Tests only: forgets every size measured.
void SmartFolderBoundResetForTest();

}  // namespace kestrin
