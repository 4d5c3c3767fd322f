#pragma once
// A fixed-size map from a MAC address to a row number, for the hub poll's lookups by MAC: which
// forwarding row holds a MAC, whether the device table holds it. Open addressing over a table
// taken once; nothing is allocated per MAC.

#include <cstdint>
#include <memory>

namespace kestrin {

class MacIndex {
 public:
  // Room for `capacity` MACs (the table holds twice as many places).
  explicit MacIndex(uint32_t capacity);

  // The row of the MAC, or -1.
  int32_t Find(const uint8_t mac[6]) const;
  // Notes the row of a MAC not yet held (a MAC already held keeps its first row). False when the
  // map is full.
  bool Insert(const uint8_t mac[6], int32_t row);
  void Clear();
  uint32_t Size() const { return size_; }

 private:
  struct Place {
    uint64_t key;  // the MAC's 48 bits plus bit 48; 0 = empty
    int32_t row;
  };
  static uint64_t Key(const uint8_t mac[6]);
  uint32_t Slot(uint64_t key) const;

  uint32_t capacity_;
  uint32_t mask_;
  uint32_t size_ = 0;
  std::unique_ptr<Place[]> places_;
};

}  // namespace kestrin
