#include "engine/report/smart_folder_bound.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <map>
#include <mutex>

#include "common/path_arg.h"
#include "common/registry.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// Folder levels below a client folder: its drive folders.
constexpr int kClientFolderDepth = 1;

struct FolderUsage {
  uint64_t bytes = 0;  // the disk space of its regular files
};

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

std::atomic<uint64_t> limitBytes{kSmartFolderLimitDefaultMb << 20};

// The sizes measured so far, kept between reports so that a report costs the measuring of its own
// client only.
std::mutex usageLock;           // guards measuredFolder, measuredWhole and usages
std::u16string measuredFolder;  // the Smart folder that usages were measured in, or empty
std::chrono::steady_clock::time_point measuredWhole{};  // when the whole folder was last measured
Usages usages;

// How long a folder at its limit goes without being measured whole again.
constexpr std::chrono::seconds kWholeMeasureQuiet{60};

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

bool SmartFolderAtLimit(const std::u16string& smartFolder, uint64_t* total) {
  std::string smartUtf8;
  if (!PathArg(smartFolder).ToUtf8(smartUtf8)) return false;
  platform::UniqueFd smartFd;
  if (platform::SharedFolderOpen(smartUtf8, smartFd) != platform::kErrorSuccess) return false;
  const uint64_t limit = SmartFolderLimit();
  const auto now = std::chrono::steady_clock::now();

  std::lock_guard hold(usageLock);
  if (measuredFolder != smartFolder) {
    usages = AllMeasure(smartFd.Get());
    measuredFolder = smartFolder;
    measuredWhole = now;
  }
  uint64_t sum = Total(usages);
  if (sum >= limit && now - measuredWhole >= kWholeMeasureQuiet) {
    // At the limit: what is there now decides, once a minute at most.
    usages = AllMeasure(smartFd.Get());
    measuredWhole = now;
    sum = Total(usages);
  }
  if (total != nullptr) *total = sum;
  return sum >= limit;
}

void SmartFolderClientMeasured(const std::u16string& smartFolder, std::string_view host) {
  std::string smartUtf8;
  if (!PathArg(smartFolder).ToUtf8(smartUtf8)) return;
  platform::UniqueFd smartFd;
  if (platform::SharedFolderOpen(smartUtf8, smartFd) != platform::kErrorSuccess) return;
  std::lock_guard hold(usageLock);
  if (measuredFolder != smartFolder) return;  // measured whole before the next report
  const std::string hostName(host);
  FolderUsage usage;
  if (ClientFolderMeasure(smartFd.Get(), hostName, usage)) {
    usages[hostName] = usage;
  } else {
    usages.erase(hostName);
  }
}

void SmartFolderBoundResetForTest() {
  std::lock_guard hold(usageLock);
  measuredFolder.clear();
  usages.clear();
}

}  // namespace kestrin
