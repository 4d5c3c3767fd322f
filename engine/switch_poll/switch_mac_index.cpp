#include "engine/switch_poll/switch_mac_index.h"

#include <algorithm>
#include <bit>

namespace kestrin {

MacIndex::MacIndex(uint32_t capacity)
    : capacity_(capacity),
      mask_(std::bit_ceil(std::max<uint32_t>(capacity, 8) * 2) - 1),
      places_(std::make_unique<Place[]>(mask_ + 1)) {
  Clear();
}

uint64_t MacIndex::Key(const uint8_t mac[6]) {
  uint64_t key = 1;  // bit 48 keeps the all-zero MAC apart from an empty place
  for (int i = 0; i < 6; ++i) key = (key << 8) | mac[i];
  return key;
}

uint32_t MacIndex::Slot(uint64_t key) const {
  // Multiplicative hashing: the vendor prefix and the device part both reach the high bits.
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
}

int32_t MacIndex::Find(const uint8_t mac[6]) const {
  const uint64_t key = Key(mac);
  for (uint32_t slot = Slot(key);; slot = (slot + 1) & mask_) {
    const Place& place = places_[slot];
    if (place.key == key) return place.row;
    if (place.key == 0) return -1;
  }
}

bool MacIndex::Insert(const uint8_t mac[6], int32_t row) {
  const uint64_t key = Key(mac);
  uint32_t slot = Slot(key);
  for (;; slot = (slot + 1) & mask_) {
    if (places_[slot].key == key) return true;
    if (places_[slot].key == 0) break;
  }
  if (size_ >= capacity_) return false;
  places_[slot] = {key, row};
  ++size_;
  return true;
}

void MacIndex::Clear() {
  std::fill(places_.get(), places_.get() + mask_ + 1, Place{0, -1});
  size_ = 0;
}

}  // namespace kestrin
