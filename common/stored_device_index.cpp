#include "common/stored_device_index.h"

#include <algorithm>

namespace kestrin {

StoredDeviceIndex StoredDeviceIndex::OfRecords(std::span<const DeviceListRecord> records) {
  return Of(records.size(), [&records](size_t i) { return StoredDeviceKeyOf(records[i]); });
}

void StoredDeviceIndex::Sort() {
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.mac != b.mac ? a.mac < b.mac : a.position < b.position;
  });
}

std::span<const StoredDeviceIndex::Entry> StoredDeviceIndex::OfMac(const uint8_t* mac) const {
  const uint64_t key = StoredMacKey(mac);
  const auto first = std::lower_bound(entries_.begin(), entries_.end(), key,
                                      [](const Entry& e, uint64_t k) { return e.mac < k; });
  auto last = first;
  while (last != entries_.end() && last->mac == key) ++last;
  return {first, last};
}

}  // namespace kestrin
