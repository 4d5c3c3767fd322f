#pragma once
// The devices the user chose in the alert list and in the linked-device list, by their id and MAC
// (StoredDeviceKey). The view file keeps only the id of each (ViewStateBlock::selectedAlertKey,
// selectedLinkedKey, an int32), and lists written before new ids were checked against the stored
// devices may give one id to several devices; so the manager keeps beside it the whole key of the
// row the user chose, and a row is the selected device when it has that key while the view still
// holds its id. An id with no key beside it (read from the view file at start) stands for the
// first row of the id.

#include <cstdint>

#include "common/device_list_record.h"
#include "manager/views/linked_device_view.h"

namespace kestrin {

class DeviceChoice {
 public:
  // The device of a row the user chose, or that a refill selected again.
  void Choose(const StoredDeviceKey& key) {
    key_ = key;
    held_ = true;
  }
  // Whether a row whose device is `row` is the device selected under the view's id `selectedId`
  // (-1: none): the chosen device when the id is its id, else any device of the id.
  bool Selects(int32_t selectedId, const StoredDeviceKey& row) const {
    if (selectedId == -1 || row.deviceId != static_cast<uint32_t>(selectedId)) return false;
    return !held_ || key_.deviceId != row.deviceId || key_ == row;
  }

 private:
  StoredDeviceKey key_;
  bool held_ = false;
};

struct DeviceChoices {
  DeviceChoice alert;   // beside ViewStateBlock::selectedAlertKey
  DeviceChoice linked;  // beside ViewStateBlock::selectedLinkedKey
};

// The row of the linked-device view whose device is `key`, or null.
const LinkedDeviceRow* LinkedDeviceFind(const LinkedDeviceView& view, const StoredDeviceKey& key);

}  // namespace kestrin
