#include "manager/views/device_choice.h"

namespace kestrin {

const LinkedDeviceRow* LinkedDeviceFind(const LinkedDeviceView& view, const StoredDeviceKey& key) {
  for (const LinkedDeviceRow& row : view.rows) {
    if (LinkedDeviceKeyOf(row) == key) return &row;
  }
  return nullptr;
}

}  // namespace kestrin
