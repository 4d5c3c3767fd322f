#pragma once
// The bound of the whole Smart folder. Each history file of a client and the new folders of an
// hour are bounded (engine/report/client_report_files.h), but clients are many and a drive folder
// may hold an attribute file for each of 256 ids, so reports that come from anywhere could still
// fill the disk over the hours. After each stored report the engine therefore brings the sum of
// the sizes of the files in the Smart folder within the configured limit: whole client folders
// go, the one whose latest file is oldest first, each removal logged.
//
// The sizes are kept per client folder and measured again for the client whose report was just
// stored; the whole folder is measured at the first report and again before anything is removed,
// so a folder emptied or changed meanwhile is never judged on old figures. The walk follows no
// link: the Smart folder is reached by the shared-path rule, and a link, FIFO or other non-folder
// inside it counts for nothing and is never entered. A client folder that cannot be removed is
// logged as such, the next oldest goes in its place, and the next report measures the whole folder
// again.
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

// The limit that SmartFolderBound keeps to, in bytes; set by the report worker at its start.
void SmartFolderLimitSet(uint64_t bytes);
uint64_t SmartFolderLimit();

// After a report of the client folder `host` (its name in the Smart folder `smartFolder`) was
// stored: measures it again and, when the whole folder is past the limit, removes client folders,
// the least recently written first, until it is within it. Returns how many were removed.
int SmartFolderBound(const std::u16string& smartFolder, std::string_view host);

// Tests only: forgets every size measured.
void SmartFolderBoundResetForTest();

}  // namespace kestrin
