#pragma once
// The bound of the whole Smart folder. Each history file of a client and the new folders of an
// hour are bounded (engine/report/client_report_files.h), but clients are many and a drive folder
// may hold an attribute file for each of 256 ids, so reports that come from anywhere could still
// fill the disk over the hours. The Smart folder therefore has a limit on the sum of the sizes of
// its files; a report that finds no room for its kind makes no new client or drive folder and adds
// nothing to any history, while the files that it replaces (its client's latest values) are still
// written.
//
// A MAC is only a claim, so the reports that do not come from a known client's home
// (engine/report/known_clients.h: strangers' and stored devices' MACs from elsewhere) share one
// half of the limit together: they find room only while the folders they wrote last take less
// than half the limit, so that forgers of both kinds together never fill more than that. A folder
// counts in that half when the latest report stored into it was of those kinds, or, for a folder
// found on disk, when its MAC names no stored device. A known client reporting from home has the
// whole limit;
// when that is reached, the oldest history of clients no longer seen (no report for
// kClientUnseenAge) goes first, the client seen longest ago first, each cut to its newest line or
// record (engine/report/client_history_cut.h) until at most kSmartFolderRoomEighths of the limit
// are used: its latest values and its latest history stay, so a client's only history never goes.
// Only when none of that is left is the known client's report refused. The data reset removes
// whole client folders; the administrator may raise the limit or empty folders by hand.
//
// The sizes are kept per client folder, with the time of each client's latest report (the time its
// Smart_Post.time was written), and measured again for the client whose report was just stored;
// the whole folder is measured at the first report, and again at most once a minute while a
// report finds no room, so that room made meanwhile (a folder emptied) is seen. The walk follows no
// link: the Smart folder is reached by the shared-path rule, and a link, FIFO or other non-folder
// inside it counts for nothing and is never entered.
//
// The limit is the configuration's "SmartFolderLimitMB" value in the engine's section, in MiB
// (1..1048576), kSmartFolderLimitDefaultMb without a usable one.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/report/known_clients.h"

namespace kestrin {

inline constexpr char kValueSmartFolderLimit[] = "SmartFolderLimitMB";
inline constexpr uint64_t kSmartFolderLimitDefaultMb = 1024;
inline constexpr uint64_t kSmartFolderLimitMaxMb = 1u << 20;
// A client whose latest report is older than this is no longer seen.
inline constexpr std::chrono::hours kClientUnseenAge{24 * 7};
// Making room for a known client's report stops once this many eighths of the limit are used.
inline constexpr uint64_t kSmartFolderRoomEighths = 7;

// The limit in bytes from the configuration (the default when the value is missing, empty, or no
// whole number of MiB from 1 to kSmartFolderLimitMaxMb).
uint64_t SmartFolderLimitRead();

// The limit, in bytes; set by the report worker at its start.
void SmartFolderLimitSet(uint64_t bytes);
uint64_t SmartFolderLimit();

// The stored devices, which tell whose part a folder found on disk is in; set by the receiver
// whenever they change (none before).
void SmartFolderStoredClientsSet(std::shared_ptr<const StoredClients> clients);

// What bounds one report in the Smart folder.
struct SmartFolderRoom {
  bool room = false;   // it may make folders and add to histories
  bool share = false;  // without room: the half of the reports not from home is used
  uint64_t used = 0;   // bytes used of what bounds it
  uint64_t bound = 0;  // that bound, in bytes
};

// Whether a report from `origin` of the client folder `host` has room in the Smart folder
// `smartFolder`; for a known client from home at the limit, after the oldest history of clients
// no longer seen (not `host`) was cut to make room (logged).
SmartFolderRoom SmartFolderRoomFor(const std::u16string& smartFolder, const ClientOrigin& origin,
                                   std::string_view host);

// Logs the count of room-making lines left out since the last line when one is due, or at once
// with `now`.
void SmartFolderRoomLogFlush(bool now);

// After a report from `origin` of the client folder `host` (its name in the Smart folder
// `smartFolder`) was stored: measures that client's folder again, in the part of the report's
// kind.
void SmartFolderClientMeasured(const std::u16string& smartFolder, std::string_view host,
                               const ClientOrigin& origin);

// Tests only: the space the files of the Smart folder `smartFolder` take as last measured (the
// whole folder measured first when it was not yet).
uint64_t SmartFolderUsedForTest(const std::u16string& smartFolder);

// Tests only: forgets every size measured and the stored devices.
void SmartFolderBoundResetForTest();

}  // namespace kestrin
