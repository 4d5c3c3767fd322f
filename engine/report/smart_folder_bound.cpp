#include "engine/report/smart_folder_bound.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "common/registry.h"
#include "common/security.h"
#include "common/win_format.h"
#include "engine/core/log.h"
#include "platform/codepage.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

constexpr char16_t kFunctionNumber[] = u"1003";
constexpr char16_t kFunctionName[] = u"ClientReport";
constexpr char16_t kMessageRemoved[] = u"0002";

// Folder levels below a client folder: its drive folders.
constexpr int kClientFolderDepth = 1;

struct FolderUsage {
  uint64_t bytes = 0;  // the disk space of its regular files
  timespec newest{};   // the latest modification time among them
};

bool Later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Adds up the regular files in the folder `folderFd` and, `depth` levels down, in its folders.
// Links and every other kind of name count for nothing and are never followed.
void Measure(int folderFd, int depth, FolderUsage& usage) {
  platform::UniqueFd listing(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return;
  DIR* dir = ::fdopendir(listing.Get());
  if (dir == nullptr) return;
  const int fd = listing.Release();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      // The space it takes, so that a sparse file counts for what it really holds.
      usage.bytes += static_cast<uint64_t>(st.st_blocks) * 512;
      if (Later(st.st_mtim, usage.newest)) usage.newest = st.st_mtim;
    } else if (S_ISDIR(st.st_mode) && depth > 0) {
      const platform::UniqueFd sub(
          ::openat(fd, entry->d_name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub) Measure(sub.Get(), depth - 1, usage);
    }
  }
  ::closedir(dir);
}

// The usage of the client folder `name` in the Smart folder, or false when no folder stands there.
bool ClientFolderMeasure(int smartFd, const std::string& name, FolderUsage& usage) {
  const platform::UniqueFd folder(
      ::openat(smartFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return false;
  usage = FolderUsage{};
  Measure(folder.Get(), kClientFolderDepth, usage);
  return true;
}

using Usages = std::map<std::string, FolderUsage>;

Usages AllMeasure(int smartFd) {
  Usages usages;
  platform::UniqueFd listing = platform::SharedFolderForListing(smartFd);
  if (!listing) return usages;
  DIR* dir = ::fdopendir(listing.Get());
  if (dir == nullptr) return usages;
  listing.Release();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name(entry->d_name);
    if (name == "." || name == "..") continue;
    FolderUsage usage;
    if (ClientFolderMeasure(smartFd, name, usage)) usages[name] = usage;
  }
  ::closedir(dir);
  return usages;
}

uint64_t Total(const Usages& usages) {
  uint64_t total = 0;
  for (const auto& [name, usage] : usages) total += usage.bytes;
  return total;
}

std::u16string TimeText(const timespec& at) {
  std::tm local{};
  const time_t seconds = at.tv_sec;
  if (::localtime_r(&seconds, &local) == nullptr) return u"-";
  return FormatWindows(u"%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

uint64_t Kib(uint64_t bytes) { return bytes >> 10; }

std::atomic<uint64_t> limitBytes{kSmartFolderLimitDefaultMb << 20};

// The sizes measured so far, kept between reports so that a report costs the measuring of its own
// client only.
std::mutex usageLock;           // guards measuredFolder and usages
std::u16string measuredFolder;  // the Smart folder that usages were measured in, or empty
Usages usages;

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

int SmartFolderBound(const std::u16string& smartFolder, std::string_view host) {
  std::string smartUtf8;
  if (!PathArg(smartFolder).ToUtf8(smartUtf8)) return 0;
  platform::UniqueFd smartFd;
  if (platform::SharedFolderOpen(smartUtf8, smartFd) != platform::kErrorSuccess) return 0;
  const uint64_t limit = SmartFolderLimit();

  std::lock_guard hold(usageLock);
  const std::string hostName(host);
  FolderUsage usage;
  if (measuredFolder != smartFolder) {
    usages = AllMeasure(smartFd.Get());
    measuredFolder = smartFolder;
  } else if (ClientFolderMeasure(smartFd.Get(), hostName, usage)) {
    usages[hostName] = usage;
  } else {
    usages.erase(hostName);
  }
  if (Total(usages) <= limit) return 0;

  // Past the limit: measured whole again, so that only what is there now decides.
  usages = AllMeasure(smartFd.Get());
  uint64_t total = Total(usages);
  int removed = 0;
  bool kept = false;  // a folder that could not be removed
  while (total > limit && !usages.empty()) {
    const auto oldest = std::min_element(
        usages.begin(), usages.end(),
        [](const auto& a, const auto& b) { return Later(b.second.newest, a.second.newest); });
    const std::u16string folder = smartFolder + u"/" + platform::Utf8ToUtf16(oldest->first);
    uint32_t error = 0;
    FolderDeleteFiles(PathArg(folder + u"/*"), kFolderDeleteSubfolders, nullptr, &error);
    const int failure =
        ::unlinkat(smartFd.Get(), oldest->first.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
    const bool gone = failure == 0 || failure == ENOENT;
    const std::u16string name = platform::Utf8ToUtf16(oldest->first);
    if (gone) {
      EngineLogWrite(kLogWarning, kFunctionNumber,
                     FormatWindows(u" Smart folder over its limit of %I64u KiB (%I64u KiB): "
                                   u"client folder %s removed, last written %s",
                                   Kib(limit), Kib(total), name, TimeText(oldest->second.newest)),
                     kMessageRemoved, kFunctionName);
      total -= std::min(total, oldest->second.bytes);
      ++removed;
    } else {
      // What stays still takes its room: the next older folder goes in its place, and the next
      // report measures the whole folder again rather than trust figures without this one.
      EngineLogWrite(kLogFailure, kFunctionNumber,
                     FormatWindows(u" Smart folder over its limit of %I64u KiB (%I64u KiB): "
                                   u"client folder %s could not be removed (%s)",
                                   Kib(limit), Kib(total), name,
                                   platform::Utf8ToUtf16(std::strerror(failure))),
                     kMessageRemoved, kFunctionName);
      kept = true;
    }
    usages.erase(oldest);
  }
  if (kept) measuredFolder.clear();
  return removed;
}

void SmartFolderBoundResetForTest() {
  std::lock_guard hold(usageLock);
  measuredFolder.clear();
  usages.clear();
}

}  // namespace kestrin
