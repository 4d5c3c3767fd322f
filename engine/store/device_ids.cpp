#include "engine/store/device_ids.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/device_table.h"

namespace kestrin {
namespace {

// Hands out, in ascending order from `from`, the ids that the sorted `taken` does not hold, never
// 0 (an id of 0 means "no device" to the readers of the per-device files).
class FreeIds {
 public:
  FreeIds(const std::vector<uint32_t>& taken, uint32_t from)
      : taken_(taken), next_(from), at_(std::lower_bound(taken.begin(), taken.end(), from)) {}

  uint32_t Next() {
    for (;;) {
      if (next_ == 0) {
        // Past the top: go on from the bottom of the usual range.
        next_ = kDeviceIdBase;
        at_ = std::lower_bound(taken_.begin(), taken_.end(), next_);
      }
      while (at_ != taken_.end() && *at_ < next_) ++at_;
      if (at_ != taken_.end() && *at_ == next_) {
        ++next_;
        continue;
      }
      return next_++;
    }
  }

 private:
  const std::vector<uint32_t>& taken_;
  uint32_t next_;
  std::vector<uint32_t>::const_iterator at_;
};

}  // namespace

void NewDeviceIdsMakeUnique(std::span<const DeviceListRecord> stored) {
  std::vector<uint32_t> held;
  held.reserve(stored.size() + static_cast<size_t>(DeviceCount));
  for (const DeviceListRecord& record : stored) held.push_back(record.deviceId);
  for (int d = 0; d < DeviceCount; ++d) {
    const DeviceEntry& device = DeviceTable[static_cast<size_t>(d)];
    if (device.storedState != kStoredNew) held.push_back(device.deviceId);
  }
  std::sort(held.begin(), held.end());

  // The new devices' own ids differ from each other (their table indexes do); those that no stored
  // device holds are kept, and the others are given ids that none of these holds.
  std::vector<DeviceEntry*> clashing;
  std::vector<uint32_t> taken = held;
  for (int d = 0; d < DeviceCount; ++d) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(d)];
    if (device.storedState != kStoredNew) continue;
    if (std::binary_search(held.begin(), held.end(), device.deviceId) || device.deviceId == 0) {
      clashing.push_back(&device);
    } else {
      taken.push_back(device.deviceId);
    }
  }
  if (clashing.empty()) return;
  std::sort(taken.begin(), taken.end());
  taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
  const uint32_t highest = taken.empty() ? 0 : taken.back();
  FreeIds free(taken,
               highest == std::numeric_limits<uint32_t>::max() ? kDeviceIdBase : highest + 1);
  for (DeviceEntry* device : clashing) device->deviceId = free.Next();
}

}  // namespace kestrin
