#include "engine/report/smart_folder_bound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "common/path_arg.h"
#include "common/registry.h"
#include "common/win_format.h"
#include "engine/core/log.h"
#include "engine/core/log_flood.h"
#include "engine/report/client_history_cut.h"
#include "engine/report/client_report_files.h"
#include "engine/report/smart_folder_walk.h"
#include "platform/codepage.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// Folder levels below a client folder: its drive folders.
constexpr int kClientFolderDepth = 1;

struct FolderUsage {
  uint64_t bytes = 0;          // the disk space of its regular files
  int64_t lastReport = 0;      // when its Smart_Post.time was written, seconds since 1970; 0: never
  bool cut = false;            // its histories were cut to their newest entries since that report
  bool fromElsewhere = false;  // in the half of the reports not from home
};

// Adds up the regular files in the folder `folderFd` and, `depth` levels down, in its folders.
// Links and every other kind of name count for nothing and are never followed.
void Measure(int folderFd, int depth, FolderUsage& usage) {
  for (const SmartFolderEntry& entry : SmartFolderEntries(folderFd)) {
    if (S_ISREG(entry.st.st_mode)) {
      // The space it takes, so that a sparse file counts for what it really holds.
      usage.bytes += static_cast<uint64_t>(entry.st.st_blocks) * 512;
    } else if (S_ISDIR(entry.st.st_mode) && depth > 0) {
      const platform::UniqueFd sub(
          ::openat(folderFd, entry.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub) Measure(sub.Get(), depth - 1, usage);
    }
  }
}

// The usage of the client folder `name` in the Smart folder, or false when no folder stands there.
bool ClientFolderMeasure(int smartFd, const std::string& name, FolderUsage& usage) {
  const platform::UniqueFd folder(
      ::openat(smartFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return false;
  usage = FolderUsage{};
  Measure(folder.Get(), kClientFolderDepth, usage);
  struct stat st {};
  if (::fstatat(folder.Get(), kSmartPostTimeFile, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(st.st_mode)) {
    usage.lastReport = st.st_mtime;
  }
  return true;
}

using Usages = std::map<std::string, FolderUsage>;

Usages AllMeasure(int smartFd) {
  Usages usages;
  for (const SmartFolderEntry& entry : SmartFolderEntries(smartFd)) {
    FolderUsage usage;
    if (ClientFolderMeasure(smartFd, entry.name, usage)) usages[entry.name] = usage;
  }
  return usages;
}

std::atomic<uint64_t> limitBytes{kSmartFolderLimitDefaultMb << 20};

// The sizes measured so far, kept between reports so that a report costs the measuring of its own
// client only.
std::mutex usageLock;           // guards measuredFolder, measuredWhole, usages and storedClients
std::u16string measuredFolder;  // the Smart folder that usages were measured in, or empty
std::chrono::steady_clock::time_point measuredWhole{};  // when the whole folder was last measured
Usages usages;
std::shared_ptr<const StoredClients> storedClients = std::make_shared<const StoredClients>();

// Taken by the one worker that makes room, before usageLock.
std::mutex roomLock;

// How long a folder that has no room for a report goes without being measured whole again.
constexpr std::chrono::seconds kWholeMeasureQuiet{60};

LogFloodGate RoomLog(u"1003", u"0002", u"ClientReport",
                     u" Smart folder: room made %d more times since the last line");

// Whether a folder found on disk is in the half of the reports not from home: its MAC names no
// stored device. usageLock is held.
bool FoundFromElsewhereLocked(const std::string& name) {
  const std::optional<uint64_t> mac = ClientMacKey(name);
  return !mac || !StoredClientsHold(*storedClients, *mac);
}

// The whole folder measured again; what was known of a client (the part of its latest report, and
// whether its histories were cut since, while that report is the latest) is kept. usageLock is
// held.
void WholeMeasureLocked(int smartFd, const std::u16string& smartFolder) {
  Usages measured = AllMeasure(smartFd);
  const bool again = measuredFolder == smartFolder;
  for (auto& [name, usage] : measured) {
    const auto before = again ? usages.find(name) : usages.end();
    if (before == usages.end()) {
      usage.fromElsewhere = FoundFromElsewhereLocked(name);
      continue;
    }
    usage.fromElsewhere = before->second.fromElsewhere;
    if (before->second.lastReport == usage.lastReport) usage.cut = before->second.cut;
  }
  usages = std::move(measured);
  measuredFolder = smartFolder;
  measuredWhole = std::chrono::steady_clock::now();
}

// The space used: in all, and by the folders in the half of the reports not from home. usageLock
// is held.
struct Sums {
  uint64_t whole = 0;
  uint64_t fromElsewhere = 0;
};
Sums SumsLocked() {
  Sums sums;
  for (const auto& [name, usage] : usages) {
    sums.whole += usage.bytes;
    if (usage.fromElsewhere) sums.fromElsewhere += usage.bytes;
  }
  return sums;
}

// Whether a report of this kind has room, by the sizes in `sums`.
SmartFolderRoom RoomBy(const Sums& sums, ClientTrust trust, uint64_t limit) {
  const uint64_t half = limit / 2;
  if (trust != ClientTrust::kHome && sums.fromElsewhere >= half) {
    return {false, true, sums.fromElsewhere, half};
  }
  return {sums.whole < limit, false, sums.whole, limit};
}

// Cuts the histories of clients no longer seen, the one seen longest ago first, until at most
// kSmartFolderRoomEighths of the limit are used or none is left; never those of `host`. Returns
// the room then.
SmartFolderRoom RoomMake(int smartFd, const std::u16string& smartFolder, std::string_view host,
                         uint64_t limit) {
  std::lock_guard making(roomLock);
  const int64_t unseenBefore =
      static_cast<int64_t>(std::time(nullptr)) -
      std::chrono::duration_cast<std::chrono::seconds>(kClientUnseenAge).count();
  std::vector<std::pair<int64_t, std::string>> unseen;
  uint64_t whole = 0;
  {
    std::lock_guard hold(usageLock);
    // Another worker may have made room meanwhile.
    const SmartFolderRoom room = RoomBy(SumsLocked(), ClientTrust::kHome, limit);
    if (room.room) return room;
    whole = room.used;
    for (const auto& [name, usage] : usages) {
      if (!usage.cut && name != host && usage.lastReport <= unseenBefore) {
        unseen.emplace_back(usage.lastReport, name);
      }
    }
  }
  std::sort(unseen.begin(), unseen.end());
  int cutClients = 0;
  for (const auto& [lastReport, name] : unseen) {
    if (whole <= limit / 8 * kSmartFolderRoomEighths) break;
    if (ClientHistoriesCut(smartFolder, name)) ++cutClients;
    FolderUsage usage;
    const bool standing = ClientFolderMeasure(smartFd, name, usage);
    std::lock_guard hold(usageLock);
    const auto before = usages.find(name);
    if (before != usages.end()) whole -= std::min(whole, before->second.bytes);
    if (standing) {
      usage.cut = true;
      usage.fromElsewhere =
          before != usages.end() ? before->second.fromElsewhere : FoundFromElsewhereLocked(name);
      usages[name] = usage;
      whole += usage.bytes;
    } else {
      usages.erase(name);
    }
  }
  std::lock_guard hold(usageLock);
  const SmartFolderRoom room = RoomBy(SumsLocked(), ClientTrust::kHome, limit);
  if (cutClients > 0) {
    RoomLog.Log(
        kLogWarning,
        FormatWindows(u" Smart folder at its limit of %I64u KiB: %d clients not seen for %d "
                      u"days: their oldest history cut for %s (%I64u KiB used)",
                      limit >> 10, cutClients, static_cast<int>(kClientUnseenAge.count() / 24),
                      platform::Cp932ToUtf16(host), room.used >> 10));
  }
  return room;
}

}  // namespace

uint64_t SmartFolderLimitRead() {
  constexpr uint64_t kDefault = kSmartFolderLimitDefaultMb << 20;
  char value[kRegistryValueBytes] = {};
  if (RegistryReadValue(kHkeyLocalMachine, kRegistryKeyPrimary, kValueSmartFolderLimit, value,
                        sizeof value, 0, 0) != 1) {
    return kDefault;
  }
  std::string_view text(value);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  uint64_t mb = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mb);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || mb == 0 ||
      mb > kSmartFolderLimitMaxMb) {
    return kDefault;
  }
  return mb << 20;
}

void SmartFolderLimitSet(uint64_t bytes) { limitBytes.store(bytes); }

uint64_t SmartFolderLimit() { return limitBytes.load(); }

void SmartFolderStoredClientsSet(std::shared_ptr<const StoredClients> clients) {
  if (!clients) return;
  std::lock_guard hold(usageLock);
  storedClients = std::move(clients);
}

SmartFolderRoom SmartFolderRoomFor(const std::u16string& smartFolder, const ClientOrigin& origin,
                                   std::string_view host) {
  const uint64_t limit = SmartFolderLimit();
  std::string smartUtf8;
  platform::UniqueFd smartFd;
  // A Smart folder that cannot be reached takes no file anyway.
  if (!PathArg(smartFolder).ToUtf8(smartUtf8) ||
      platform::SharedFolderOpen(smartUtf8, smartFd) != platform::kErrorSuccess) {
    return {true, false, 0, limit};
  }
  {
    std::lock_guard hold(usageLock);
    if (measuredFolder != smartFolder) WholeMeasureLocked(smartFd.Get(), smartFolder);
    SmartFolderRoom room = RoomBy(SumsLocked(), origin.trust, limit);
    if (!room.room && std::chrono::steady_clock::now() - measuredWhole >= kWholeMeasureQuiet) {
      // No room: what is there now decides, once a minute at most.
      WholeMeasureLocked(smartFd.Get(), smartFolder);
      room = RoomBy(SumsLocked(), origin.trust, limit);
    }
    if (room.room || room.share || origin.trust != ClientTrust::kHome) return room;
  }
  return RoomMake(smartFd.Get(), smartFolder, host, limit);
}

void SmartFolderRoomLogFlush(bool now) { RoomLog.Flush(now); }

void SmartFolderClientMeasured(const std::u16string& smartFolder, std::string_view host,
                               const ClientOrigin& origin) {
  std::string smartUtf8;
  if (!PathArg(smartFolder).ToUtf8(smartUtf8)) return;
  platform::UniqueFd smartFd;
  if (platform::SharedFolderOpen(smartUtf8, smartFd) != platform::kErrorSuccess) return;
  std::lock_guard hold(usageLock);
  if (measuredFolder != smartFolder) return;  // measured whole before the next report
  const std::string hostName(host);
  FolderUsage usage;
  if (ClientFolderMeasure(smartFd.Get(), hostName, usage)) {
    usage.fromElsewhere = origin.trust != ClientTrust::kHome;
    usages[hostName] = usage;
  } else {
    usages.erase(hostName);
  }
}

uint64_t SmartFolderUsedForTest(const std::u16string& smartFolder) {
  std::string smartUtf8;
  platform::UniqueFd smartFd;
  if (!PathArg(smartFolder).ToUtf8(smartUtf8) ||
      platform::SharedFolderOpen(smartUtf8, smartFd) != platform::kErrorSuccess) {
    return 0;
  }
  std::lock_guard hold(usageLock);
  if (measuredFolder != smartFolder) WholeMeasureLocked(smartFd.Get(), smartFolder);
  return SumsLocked().whole;
}

void SmartFolderBoundResetForTest() {
  std::lock_guard hold(usageLock);
  measuredFolder.clear();
  usages.clear();
  storedClients = std::make_shared<const StoredClients>();
  RoomLog.SetIntervalForTest(kLogFloodInterval);
}

}  // namespace kestrin
