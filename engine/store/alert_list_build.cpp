#include "engine/store/alert_list_build.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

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
// it stays unregistered. A new device is one that neither list holds.
void CountDevice(DeviceEntry& device, bool isNew, const std::vector<std::string_view>& lines,
                 uint32_t now) {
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
  bool alive = false;     // the device gave a sign of life in this search
  bool unlisted = false;  // device_list.all holds no record of it (new, or left out of a full list)
  bool used = false;
};

// The MACs of the stored alert records. A device that device_list.all holds no record of, whose
// MAC has one, is an alert device already: one that a full device list left out, given a new id
// by every search.
class StoredAlertMacs {
 public:
  explicit StoredAlertMacs(const std::vector<AlertRecord>& stored) {
    macs_.reserve(stored.size());
    for (const AlertRecord& record : stored) macs_.insert(StoredMacKey(record.head.mac));
  }
  bool Holds(const uint8_t* mac) const { return macs_.contains(StoredMacKey(mac)); }

 private:
  std::unordered_set<uint64_t> macs_;
};

// This search's records by MAC, in table order.
class WorkingByMac {
 public:
  explicit WorkingByMac(std::vector<Working>& working) {
    byMac_.reserve(working.size());
    for (Working& w : working) byMac_[StoredMacKey(w.record.head.mac)].push_back(&w);
  }
  const std::vector<Working*>* Find(const uint8_t* mac) const {
    const auto it = byMac_.find(StoredMacKey(mac));
    return it == byMac_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<uint64_t, std::vector<Working*>> byMac_;
};

// What becomes of a stored alert record: merged with this search's record of its device, kept as
// it is, or dropped as a second record of a device that already took one.
struct Pairing {
  Working* match = nullptr;
  bool duplicate = false;
};

// The same device is the one of the same id and MAC: an id alone may stand for two devices in a
// list written before new ids were checked against the stored devices. A device without a record
// in device_list.all gets a new id in every search, so it is its MAC that finds its alert record;
// the first record of the MAC is its record, and any later one (each search added one while a full
// device list left the device out) is dropped.
Pairing PairStored(const AlertRecord& stored, const WorkingByMac& byMac) {
  Pairing pairing;
  const std::vector<Working*>* sameMac = byMac.Find(stored.head.mac);
  if (sameMac == nullptr) return pairing;
  const StoredDeviceKey device = StoredDeviceKeyOf(stored.head);
  for (Working* w : *sameMac) {
    if (!w->used && StoredDeviceKeyOf(w->record.head) == device) {
      pairing.match = w;
      return pairing;
    }
  }
  for (Working* w : *sameMac) {
    if (!w->unlisted) continue;
    if (!w->used) {
      pairing.match = w;
      return pairing;
    }
    pairing.duplicate = true;
  }
  return pairing;
}

// The addresses (network order) that the devices of this search hold.
std::unordered_set<uint32_t> WorkingAddresses(const std::vector<Working>& working) {
  std::unordered_set<uint32_t> addresses;
  addresses.reserve(working.size());
  for (const Working& w : working) {
    if (w.record.head.addressNet != 0) addresses.insert(w.record.head.addressNet);
  }
  return addresses;
}

// The output record of a stored alert record and this search's record of the same device.
AlertRecord MergeStored(const AlertRecord& stored, const Working& current,
                        const std::unordered_set<uint32_t>& addresses) {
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
        !addresses.contains(stored.head.addressNet)) {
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

  // A list that cannot be read whole keeps every alert device it holds: it is left as it is
  // (AlertListRead logs why), and this search's alert devices are counted but not stored.
  std::vector<AlertRecord> stored;
  const AlertListState state = AlertListRead(stored, kDeviceListRecordBytes);

  // A device that only the alert list holds is no new device, and no new alert device to mail
  // again: it was one when the alert list took it.
  const StoredAlertMacs storedMacs(stored);
  std::vector<Working> working;
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (!Counted(device)) continue;
    const bool unlisted = device.storedState == kStoredNew;
    const bool isNew = unlisted && !storedMacs.Holds(device.mac);
    CountDevice(device, isNew, lines, now);
    Working& w = working.emplace_back(Working{AlertRecordOf(device), device.alive != 0, unlisted});
    w.record.head.firstStoredNow = isNew ? 1 : 0;
  }
  if (state == AlertListState::kRefused) return;

  std::vector<AlertRecord> output;
  const WorkingByMac byMac(working);
  const std::unordered_set<uint32_t> addresses = WorkingAddresses(working);
  for (AlertRecord& old : stored) {
    old.head.firstStoredNow = 0;
    old.head.createdNow = 0;
    old.head.mergeMark = 0;
    const Pairing pairing = PairStored(old, byMac);
    if (pairing.match != nullptr) {
      pairing.match->used = true;
      output.push_back(MergeStored(old, *pairing.match, addresses));
      continue;
    }
    if (pairing.duplicate) continue;
    // A stored alert device not seen now whose address a device of this search uses has lost it.
    if (old.head.addressNet != 0 && addresses.contains(old.head.addressNet)) {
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
