#include "manager/device_choice.h"

#include "manager/manager.h"

namespace kestrin {

const LinkedDeviceRow* LinkedDeviceFind(const LinkedDeviceView& view, const StoredDeviceKey& key) {
  for (const LinkedDeviceRow& row : view.rows) {
    if (LinkedDeviceKeyOf(row) == key) return &row;
  }
  return nullptr;
}

const LinkedDeviceRow* LinkedDeviceChosen(const Manager& manager, uint32_t deviceId) {
  for (const LinkedDeviceRow& row : manager.tables.linked.rows) {
    if (manager.chosen.linked.Selects(static_cast<int32_t>(deviceId), LinkedDeviceKeyOf(row))) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace kestrin
