#include "engine/store/alert_list_build.h"

#include <cstring>
#include <string>

#include "common/stamp.h"
#include "common/white_list_file.h"
#include "engine/core/search_counters.h"
#include "engine/core/switch_table.h"
#include "engine/store/alert_list_file.h"
#include "engine/store/device_fields.h"
#include "engine/store/white_list_load.h"

namespace kestrin {
namespace {

bool Counted(const DeviceEntry& device) {
  return (device.flags & kDeviceExcluded) == 0 && device.deleted == 0;
}

void MarkNewDeviceHub(uint16_t switchNumber) {
  for (int i = 0; i < SwitchCount; ++i) {
    SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (hub.switchNumber != switchNumber) continue;
    hub.newDeviceSeen = 1;
    return;
  }
}

// Counts one device, white-lists it when a line names it, and counts it as an alert device when
// it stays unregistered.
void CountDevice(DeviceEntry& device, const std::vector<std::string_view>& lines, uint32_t now) {
  const bool isNew = device.storedState == kStoredNew;
  ++(isNew ? SearchCounts.newDevices : SearchCounts.knownDevices);
  if (device.addressNet == 0) ++SearchCounts.withoutAddress;
  ++SearchCounts.countedDevices;
  if (isNew) MarkNewDeviceHub(device.switchNumber);

  if (!lines.empty() && device.registration == kRegistrationAlert &&
      WhiteListTry(device, lines, now)) {
    ++SearchCounts.newlyWhiteListed;
  }
  if (device.registration != kRegistrationAlert) return;
  ++SearchCounts.alertDevices;
  if (isNew) {
    ++SearchCounts.newAlertDevices;
    NewAlertSwitchAdd(device.switchNumber);
  }
}

struct Working {
  AlertRecord record;
  bool alive = false;  // the device gave a sign of life in this search
  bool used = false;
};

bool AddressInWorking(const std::vector<Working>& working, uint32_t addressNet,
                      const Working* self) {
  for (const Working& w : working) {
    if (&w != self && w.record.head.addressNet == addressNet) return true;
  }
  return false;
}

// The output record of a stored alert record and this search's record of the same device.
AlertRecord MergeStored(const AlertRecord& stored, Working& current,
                        const std::vector<Working>& working) {
  AlertRecord out = current.record;
  DeviceListRecord& head = out.head;
  head.createdNow = 0;
  if (!current.alive) {
    // No sign of life in this search (a hub may still have listed its MAC): its last sign of
    // life and its count stay as stored, as device_list.all keeps them, so that the alert list
    // and the device list tell the same story of the device.
    head.lastAlive = stored.head.lastAlive;
    head.whiteListedAt = stored.head.whiteListedAt;
    head.seenCount = stored.head.seenCount;
  }
  const uint8_t foundBy = current.record.head.alertFoundBy;
  if ((foundBy & (kFoundByHub | kFoundAnswered)) == 0) {
    // Not seen by this search: a stored address nobody holds now is still its address.
    if (head.addressNet == 0 && stored.head.addressNet != 0 &&
        !AddressInWorking(working, stored.head.addressNet, &current)) {
      head.addressNet = stored.head.addressNet;
      head.addressHost = stored.head.addressHost;
      head.addressHostLast = stored.head.addressHostLast;
      std::memcpy(head.addressText, stored.head.addressText, sizeof head.addressText);
      std::memcpy(head.secondText, stored.head.secondText, sizeof head.secondText);
    }
  }
  std::memcpy(head.previousValues, stored.head.currentValues, sizeof head.previousValues);
  if (stored.head.flags != 0) {
    head.type = stored.head.type;
    head.subtype = stored.head.subtype;
    head.role = stored.head.role;
    head.classCode = stored.head.classCode;
  }
  for (size_t s = 0; s < out.slots.size(); ++s) {
    if (out.slots[s].empty()) out.slots[s] = stored.slots[s];
  }
  return out;
}

}  // namespace

bool WhiteListTry(DeviceEntry& device, const std::vector<std::string_view>& lines, uint32_t now) {
  WhiteListDevice seen{};
  std::memcpy(seen.mac, device.mac, sizeof seen.mac);
  seen.hasAddress = device.addressNet != 0;
  seen.addressText = FieldText(device.addressText);
  for (std::string_view line : lines) {
    const WhiteListLineResult result = WhiteListLineMatch(line, seen);
    if (!result.matched) continue;
    device.registration = kRegistrationWhiteListed;
    device.whiteListedAt = now;
    if (result.hasAdministrator) FieldCopy(device.texts.administratorName, result.administrator);
    return true;
  }
  return false;
}

AlertRecord AlertRecordOf(const DeviceEntry& device) {
  AlertRecord record{};
  DeviceListRecord& head = record.head;
  DeviceRecordFill(head, device);
  head.alertFoundBy = device.foundBy;
  head.firstStoredNow = device.storedState == kStoredNew ? 1 : 0;
  std::memcpy(&head.alertSizeWord, device.sizeCodes, sizeof head.alertSizeWord);
  head.firstSeen = device.firstSeen;
  head.lastAlive = device.lastSeen;
  head.seenCount = device.seenCount;
  record.slots[kSlotDnsName] = FieldText(device.dnsName);
  record.slots[kSlotOsText] = FieldText(device.osText);
  record.slots[kSlotNetbiosName] = FieldText(device.netbiosName);
  record.slots[kSlotWorkgroup] = FieldText(device.workgroup);
  record.slots[kSlotVendor] = FieldText(device.texts.vendorName);
  record.slots[kSlotUserText] = FieldText(device.texts.userText);
  record.slots[kSlotSystemDescription] = FieldText(device.texts.systemDescription);
  return record;
}

void AlertListBuild() {
  const uint32_t now = StampNowSeconds();
  const std::string whiteList = WhiteListText();
  const std::vector<std::string_view> lines = WhiteListLines(whiteList);

  std::vector<Working> working;
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (!Counted(device)) continue;
    CountDevice(device, lines, now);
    working.push_back({AlertRecordOf(device), device.alive != 0, false});
  }

  std::vector<AlertRecord> output;
  std::vector<AlertRecord> stored;
  // A list that cannot be read whole keeps every alert device it holds: it is left as it is
  // (AlertListRead logs why), and this search's alert devices are counted but not stored.
  if (AlertListRead(stored, kDeviceListRecordBytes) == AlertListState::kRefused) return;
  for (AlertRecord& old : stored) {
    old.head.firstStoredNow = 0;
    old.head.createdNow = 0;
    old.head.mergeMark = 0;
    // The same device: its id and its MAC. An id alone may stand for two devices in a list
    // written before new ids were checked against the stored devices.
    const StoredDeviceKey device = StoredDeviceKeyOf(old.head);
    Working* match = nullptr;
    for (Working& w : working) {
      if (!w.used && StoredDeviceKeyOf(w.record.head) == device) {
        match = &w;
        break;
      }
    }
    if (match != nullptr) {
      match->used = true;
      output.push_back(MergeStored(old, *match, working));
      continue;
    }
    // A stored alert device not seen now whose address a device of this search uses has lost it.
    if (old.head.addressNet != 0 && AddressInWorking(working, old.head.addressNet, nullptr)) {
      old.head.status = kStatusAddressReused;
      old.head.addressNet = 0;
      old.head.addressHost = 0;
      old.head.addressHostLast = 0;
      old.head.addressChange = kAddressChanged;
      std::memset(old.head.addressText, 0, sizeof old.head.addressText);
      std::strcpy(old.head.addressText, "0.0.0.0");
    }
    output.push_back(std::move(old));
  }
  for (Working& w : working) {
    if (!w.used) output.push_back(std::move(w.record));
  }
  AlertListWrite(output);
}

}  // namespace kestrin
