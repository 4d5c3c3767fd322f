#pragma once
// The records of a list of stored devices (device_list.all, alert_dev.List, a search's alert
// records, the rows a user chose) found by their device (StoredDeviceKey: id and MAC) or by their
// MAC alone, in a time that grows with the logarithm of the list rather than with the list, so
// that pairing two lists of tens of thousands of devices under DataLock takes a moment and not the
// product of the two.
//
// The index keeps positions, not records: the caller's list stays where it is and may change its
// records' other fields; it must not reorder, add or remove them while the index is used.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/device_list_record.h"

namespace kestrin {

class StoredDeviceIndex {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  struct Entry {
    uint64_t mac;       // StoredMacKey
    uint32_t deviceId;  // 0 for a list that knows no ids (a set of MACs)
    uint32_t position;  // the record's place in the caller's list
  };

  StoredDeviceIndex() = default;

  // The index of `count` records, record i's device given by `keyOf(i)`.
  template <class KeyOf>
  static StoredDeviceIndex Of(size_t count, KeyOf keyOf) {
    StoredDeviceIndex index;
    index.entries_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const StoredDeviceKey key = keyOf(i);
      index.entries_.push_back({StoredMacKey(key.mac), key.deviceId, static_cast<uint32_t>(i)});
    }
    index.Sort();
    return index;
  }

  // The index of a list of DeviceListRecords, or of anything that holds one as `head`.
  static StoredDeviceIndex OfRecords(std::span<const DeviceListRecord> records);

  size_t Size() const { return entries_.size(); }

  // The records of a MAC (6 bytes), in the order of the caller's list.
  std::span<const Entry> OfMac(const uint8_t* mac) const;
  bool HoldsMac(const uint8_t* mac) const { return !OfMac(mac).empty(); }

  // The first record of the device, by its id and its MAC, whose position `skip` does not pass
  // over (a record the caller already paired); kNone when there is none.
  template <class Skip>
  size_t Find(const StoredDeviceKey& key, Skip skip) const {
    for (const Entry& entry : OfMac(key.mac)) {
      if (entry.deviceId == key.deviceId && !skip(entry.position)) return entry.position;
    }
    return kNone;
  }
  size_t Find(const StoredDeviceKey& key) const {
    return Find(key, [](size_t) { return false; });
  }

 private:
  void Sort();

  std::vector<Entry> entries_;  // by MAC, then by position
};

}  // namespace kestrin
