#include "engine/search/monitor_slots.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/search/monitor_files.h"
#include "engine/search/server_monitor.h"
#include "platform/shared_path.h"

namespace kestrin {

std::array<MonitorSlot, kMonitorSlotCount> MonitorSlots;

namespace {

// `endedLock` guards nothing but the waits below; `running` changes under it so that no wake-up
// is lost between a waiter's test and its wait.
std::mutex endedLock;
std::condition_variable endedSignal;
std::atomic<uint32_t> running{0};

bool SameMac(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 6) == 0; }

// The slot a settings file may take: the first free one, unless a busy slot watches its MAC.
// -1 when there is none.
int SlotFor(const uint8_t* mac) {
  int freeSlot = -1;
  for (uint32_t n = 0; n < kMonitorSlotCount; ++n) {
    const MonitorSlot& slot = MonitorSlots[n];
    if (slot.inUse.load() == 0) {
      if (freeSlot < 0) freeSlot = static_cast<int>(n);
    } else if (SameMac(slot.mac, mac)) {
      return -1;
    }
  }
  return freeSlot;
}

void Start(uint32_t slot) {
  {
    std::lock_guard guard(endedLock);
    ++running;
  }
  try {
    std::thread(ServerMonitor_Thread, slot).detach();
  } catch (const std::system_error&) {
    // No thread: the device waits for the next dispatch.
    MonitorSlotRelease(slot);
  }
}

}  // namespace

void MonitorSlotsClear() {
  for (MonitorSlot& slot : MonitorSlots) {
    slot.inUse = 0;
    std::memset(slot.mac, 0, sizeof slot.mac);
    slot.device = DeviceEntry{};
    slot.turns = 0;
  }
}

int MonitorDispatch(const PathArg& devsFolder) {
  std::string folder;
  if (!devsFolder.ToUtf8(folder)) return 0;
  platform::UniqueFd at;
  if (platform::SharedFolderOpen(folder, at) != 0) return 0;
  platform::UniqueFd listing = platform::SharedFolderForListing(at.Get());
  DIR* dir = listing ? ::fdopendir(listing.Get()) : nullptr;
  if (dir == nullptr) return 0;
  listing.Release();

  std::vector<uint32_t> taken;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (!IsMonitorSettingsName(name)) continue;
    // Only a regular file by that name; a link or a FIFO someone put there is passed over.
    struct stat st {};
    if (::fstatat(at.Get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    MonitorSettings settings;
    if (MonitorSettingsRead(PathArg(folder + "/" + std::string(name)), settings) !=
        kMonitorSettingsOn) {
      continue;
    }
    const int slot = SlotFor(settings.header.mac);
    if (slot < 0) continue;
    MonitorSlot& s = MonitorSlots[static_cast<size_t>(slot)];
    std::memcpy(s.mac, settings.header.mac, 6);
    s.turns = 0;
    s.inUse = settings.header.deviceId;
    taken.push_back(static_cast<uint32_t>(slot));
  }
  ::closedir(dir);

  for (uint32_t slot : taken) Start(slot);
  return static_cast<int>(taken.size());
}

uint32_t MonitorsRunning() { return running.load(); }

bool MonitorsWaitEnded(std::chrono::milliseconds timeout) {
  std::unique_lock guard(endedLock);
  return endedSignal.wait_for(guard, timeout, [] { return running.load() == 0; });
}

bool MonitorSlotWaitFree(uint32_t slot, std::chrono::milliseconds timeout) {
  if (slot >= kMonitorSlotCount) return true;
  std::unique_lock guard(endedLock);
  return endedSignal.wait_for(guard, timeout,
                              [slot] { return MonitorSlots[slot].inUse.load() == 0; });
}

void MonitorSlotRelease(uint32_t slot) {
  {
    std::lock_guard guard(endedLock);
    MonitorSlots[slot].inUse = 0;
    --running;
  }
  endedSignal.notify_all();
}

}  // namespace kestrin
