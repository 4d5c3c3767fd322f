#include "engine/store/alert_list_build.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_set>

#include "common/device_name_record.h"
#include "common/list_states.h"
#include "common/stamp.h"
#include "common/stored_device_index.h"
#include "common/white_list_file.h"
#include "common/win_format.h"
#include "engine/core/log.h"
#include "engine/core/search_counters.h"
#include "engine/core/switch_table.h"
#include "engine/store/alert_list_file.h"
#include "engine/store/device_fields.h"
#include "engine/store/lists_give_way.h"
#include "engine/store/white_list_load.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

constexpr char16_t kFunctionNumber[] = u"1115";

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

// The white list as a device meets it: its lines, and their index by MAC and address.
struct WhiteList {
  std::vector<std::string_view> lines;
  WhiteListIndex index;
  uint32_t now;
};

// Counts one device, white-lists it when a line names it, and counts it as an alert device when
// it stays unregistered. A new device is one that neither list holds.
void CountDevice(DeviceEntry& device, bool isNew, const WhiteList& white) {
  ++(isNew ? SearchCounts.newDevices : SearchCounts.knownDevices);
  if (device.addressNet == 0) ++SearchCounts.withoutAddress;
  ++SearchCounts.countedDevices;
  if (isNew) MarkNewDeviceHub(device.switchNumber);

  if (!white.lines.empty() && device.registration == kRegistrationAlert &&
      WhiteListTry(device, white.lines, white.index, white.now)) {
    ++SearchCounts.newlyWhiteListed;
  } else if (!white.lines.empty() && (device.registration == kRegistrationWhiteListed ||
                                      device.registration == kRegistrationApplied)) {
    // The list white-listed it: the administrator its line names now is its administrator, so
    // that a name changed in the list reaches the devices it white-listed before.
    WhiteListAdministratorTake(device, white.lines, white.index);
  }
  if (device.registration != kRegistrationAlert) return;
  ++SearchCounts.alertDevices;
  if (isNew) {
    ++SearchCounts.newAlertDevices;
    NewAlertSwitchAdd(device.switchNumber);
  }
}

// This search's record of a device, and what the build learnt of it.
struct Working {
  AlertRecord record;
  bool alive = false;     // the device gave a sign of life in this search
  bool isNew = false;     // neither list held it: new to both
  bool answered = false;  // DeviceAnswered
  bool used = false;      // its output record is made
};

// The MACs of the table that are registered hubs' own (excluded): no device to watch, though an
// alert record of one may stand from a search before its hub was registered.
std::unordered_set<uint64_t> HubOwnMacs() {
  std::unordered_set<uint64_t> macs;
  for (int i = 0; i < DeviceCount; ++i) {
    const DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if ((device.flags & kDeviceExcluded) != 0 && device.deleted == 0) {
      macs.insert(StoredMacKey(device.mac));
    }
  }
  return macs;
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
  // The stored DNS name is that of the stored address: a new address keeps its own, or none, and
  // an address lost to another device takes its name along.
  const bool nameStale = StoredDnsNameStale(head.addressChange, head.addressNet, foundBy);
  for (size_t s = 0; s < out.slots.size(); ++s) {
    if (s == kSlotDnsName && nameStale) continue;
    if (out.slots[s].empty()) out.slots[s] = stored.slots[s];
  }
  return out;
}

// A stored alert device not seen now whose address a device of this search uses has lost it, and
// the address's DNS name with it.
void AddressLostMark(AlertRecord& record, const std::unordered_set<uint32_t>& addresses) {
  DeviceListRecord& head = record.head;
  if (head.addressNet == 0 || !addresses.contains(head.addressNet)) return;
  record.slots[kSlotDnsName].clear();
  head.status = kStatusAddressReused;
  head.addressNet = 0;
  head.addressHost = 0;
  head.addressHostLast = 0;
  head.addressChange = kAddressChanged;
  std::memset(head.addressText, 0, sizeof head.addressText);
  std::strcpy(head.addressText, "0.0.0.0");
}

// How an output record stands when the list is at its bound.
enum class Standing {
  kKept,      // a stored record, or a device of this search: written while there is room
  kGivable,   // a stored record of a device seen once and silent since (StoredDeviceSilentOnce)
  kNeeded,    // a new device that answered: takes the place of the oldest givable records
  kBackfill,  // an alert device of the device list that the alert list lacked
};

struct Output {
  std::vector<AlertRecord> records;
  std::vector<Standing> standing;
  void Add(AlertRecord record, Standing how) {
    records.push_back(std::move(record));
    standing.push_back(how);
  }
};

// The stored records, one per device: the records of a MAC go as one, at the place of the first,
// merged with this search's record of the MAC when there is one. The record kept of several is the
// one of the device's id (this search's, else the device list's), else the first: each search
// once added a record of a device under a new id, and those records pile up for good otherwise.
void StoredRecordsMerge(std::vector<AlertRecord>& stored, std::vector<Working>& working,
                        const StoredDeviceIndex& listed,
                        const std::vector<DeviceListRecord>& listedRecords,
                        const std::unordered_set<uint64_t>& hubMacs, Output& out) {
  const StoredDeviceIndex storedIndex = StoredDeviceIndex::Of(
      stored.size(), [&stored](size_t i) { return StoredDeviceKeyOf(stored[i].head); });
  const StoredDeviceIndex workingIndex = StoredDeviceIndex::Of(
      working.size(), [&working](size_t i) { return StoredDeviceKeyOf(working[i].record.head); });
  const std::unordered_set<uint32_t> addresses = WorkingAddresses(working);
  std::vector<bool> handled(stored.size(), false);
  for (size_t s = 0; s < stored.size(); ++s) {
    if (handled[s]) continue;
    const uint8_t* mac = stored[s].head.mac;
    const auto sameMac = storedIndex.OfMac(mac);
    for (const StoredDeviceIndex::Entry& entry : sameMac) handled[entry.position] = true;

    const auto current = workingIndex.OfMac(mac);
    // A registered hub's own MAC leaves the list.
    if (current.empty() && hubMacs.contains(StoredMacKey(mac))) continue;
    Working* w = current.empty() ? nullptr : &working[current.front().position];
    for (const StoredDeviceIndex::Entry& entry : current) working[entry.position].used = true;
    uint32_t deviceId = 0;
    if (w != nullptr) {
      deviceId = w->record.head.deviceId;
    } else if (const auto inList = listed.OfMac(mac); !inList.empty()) {
      deviceId = listedRecords[inList.front().position].deviceId;
    }
    size_t keeper = s;
    for (const StoredDeviceIndex::Entry& entry : sameMac) {
      if (entry.deviceId == deviceId) {
        keeper = entry.position;
        break;
      }
    }
    AlertRecord& old = stored[keeper];
    old.head.firstStoredNow = 0;
    old.head.createdNow = 0;
    old.head.mergeMark = 0;
    if (w != nullptr) {
      out.Add(MergeStored(old, *w, addresses), Standing::kKept);
      continue;
    }
    AddressLostMark(old, addresses);
    const Standing how = StoredDeviceSilentOnce(old.head) ? Standing::kGivable : Standing::kKept;
    out.Add(std::move(old), how);
  }
}

// The alert record of a device that device_list.all holds as an alert device, from its record and
// its name file.
AlertRecord ListedAlertRecord(const DeviceListRecord& listed) {
  AlertRecord record{};
  record.head = listed;
  record.head.alertFoundBy = kFoundStoredNotSeen;
  record.head.firstStoredNow = 0;
  record.head.alertSizeWord = 0;
  record.head.createdNow = 0;
  record.head.mergeMark = 0;
  DeviceNameRecord names{};
  const std::u16string path = DeviceFilePath(listed.mac, kDeviceNameSuffix);
  if (!path.empty()) DeviceNameRead(PathArg(path), names, nullptr);
  record.slots[kSlotDnsName] = FieldText(names.dnsName);
  record.slots[kSlotOsText] = FieldText(names.osText);
  record.slots[kSlotNetbiosName] = FieldText(names.netbiosName);
  record.slots[kSlotWorkgroup] = FieldText(names.workgroup);
  record.slots[kSlotVendor] = FieldText(names.vendor);
  record.slots[kSlotUserText] = FieldText(names.userText);
  record.slots[kSlotSystemDescription] = FieldText(names.systemDescription);
  return record;
}

// The alert devices of device_list.all that no alert record holds: those that searches stored
// while the alert list could not be read or written, or left out while it was full. Each search
// brings them back while there is room; a full list reads no name file for them, and a registered
// hub's own MAC (in `hubMacs`) none at all.
void ListedAlertsBackfill(const std::vector<DeviceListRecord>& listed,
                          const std::unordered_set<uint64_t>& hubMacs,
                          const std::vector<StoredDeviceKey>& givenUp, Output& out,
                          size_t bytesUsed) {
  std::unordered_set<uint64_t> written = hubMacs;
  written.reserve(out.records.size() + hubMacs.size() + givenUp.size());
  for (const AlertRecord& record : out.records) written.insert(StoredMacKey(record.head.mac));
  // A device given up leaves the device list too.
  for (const StoredDeviceKey& device : givenUp) written.insert(StoredMacKey(device.mac));
  for (const DeviceListRecord& device : listed) {
    if (AlertListAtBound(bytesUsed)) return;
    const uint64_t mac = StoredMacKey(device.mac);
    // An all-zero MAC names no device.
    if (device.registration != kRegistrationAlert || (device.flags & kDeviceExcluded) != 0 ||
        mac == 0 || !written.insert(mac).second) {
      continue;
    }
    AlertRecord record = ListedAlertRecord(device);
    bytesUsed += AlertRecordBytes(record);
    out.Add(std::move(record), Standing::kBackfill);
  }
}

// The bytes the alert records of the output take in the file.
std::vector<size_t> RecordSizes(const Output& out) {
  std::vector<size_t> sizes(out.records.size(), 0);
  for (size_t i = 0; i < out.records.size(); ++i) {
    if (out.records[i].head.registration == kRegistrationAlert) {
      sizes[i] = AlertRecordBytes(out.records[i]);
    }
  }
  return sizes;
}

// A list at its bound never hides a new device that answered: such devices go before this search's
// other devices (from `firstWorking` on), the records written before them and they must fit, and
// the bytes they lack are made by giving devices up (lists_give_way.h). Returns those bytes; the
// output keeps its order otherwise.
size_t AlertBytesNeeded(Output& out, size_t firstWorking) {
  std::vector<size_t> sizes = RecordSizes(out);
  if (std::accumulate(sizes.begin(), sizes.end(), size_t{0}) <= kAlertListMaxBytes) return 0;
  std::vector<size_t> order(out.records.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_partition(order.begin() + static_cast<ptrdiff_t>(firstWorking), order.end(),
                        [&out](size_t i) { return out.standing[i] == Standing::kNeeded; });
  Output reordered;
  for (const size_t i : order) reordered.Add(std::move(out.records[i]), out.standing[i]);
  out = std::move(reordered);
  sizes = RecordSizes(out);

  size_t lastNeeded = out.records.size();
  for (size_t i = 0; i < out.records.size(); ++i) {
    if (out.standing[i] == Standing::kNeeded && sizes[i] > 0) lastNeeded = i;
  }
  if (lastNeeded == out.records.size()) return 0;
  const size_t needed = std::accumulate(sizes.begin(), sizes.begin() + lastNeeded + 1, size_t{0});
  return needed > kAlertListMaxBytes ? needed - kAlertListMaxBytes : 0;
}

// Gives up the devices that the full lists make room with, one choice for both (lists_give_way.h):
// their alert records leave the output here, and the device list write takes their records out.
std::vector<StoredDeviceKey> DevicesGiveUp(Output& out, size_t bytesNeeded,
                                           const std::vector<DeviceListRecord>& listed,
                                           size_t recordsNeeded) {
  if (bytesNeeded == 0 && recordsNeeded == 0) return {};
  std::vector<bool> givable(out.records.size());
  for (size_t i = 0; i < out.records.size(); ++i) {
    givable[i] = out.standing[i] == Standing::kGivable;
  }
  std::vector<StoredDeviceKey> givenUp =
      GiveWayChoose(GiveWayCandidates(listed, out.records, givable), recordsNeeded, bytesNeeded);
  if (givenUp.empty()) return givenUp;
  EngineLogWrite(
      kLogWarning, kFunctionNumber,
      FormatWindows(u" device_list.all or alert_dev.List is full: %d devices seen once and silent "
                    u"since give their places in both lists and their files to new devices that "
                    u"answered, the oldest %s",
                    static_cast<int>(givenUp.size()),
                    platform::Utf8ToUtf16(MacText(givenUp.front().mac))),
      u"0004", u"AlertListBuild");
  const StoredDeviceIndex gone =
      StoredDeviceIndex::Of(givenUp.size(), [&givenUp](size_t i) { return givenUp[i]; });
  Output kept;
  for (size_t i = 0; i < out.records.size(); ++i) {
    if (!gone.HoldsMac(out.records[i].head.mac)) {
      kept.Add(std::move(out.records[i]), out.standing[i]);
    }
  }
  out = std::move(kept);
  return givenUp;
}

}  // namespace

bool WhiteListTry(DeviceEntry& device, const std::vector<std::string_view>& lines,
                  const WhiteListIndex& index, uint32_t now) {
  WhiteListDevice seen{};
  std::memcpy(seen.mac, device.mac, sizeof seen.mac);
  seen.hasAddress = device.addressNet != 0;
  seen.addressText = FieldText(device.addressText);
  const size_t line = index.FirstMatch(seen);
  if (line == WhiteListIndex::kNone) return false;
  const WhiteListLineResult result = WhiteListLineMatch(lines[line], seen);
  device.registration = kRegistrationWhiteListed;
  device.whiteListedAt = now;
  if (result.hasAdministrator) FieldCopy(device.texts.administratorName, result.administrator);
  return true;
}

void WhiteListAdministratorTake(DeviceEntry& device, const std::vector<std::string_view>& lines,
                                const WhiteListIndex& index) {
  WhiteListDevice seen{};
  std::memcpy(seen.mac, device.mac, sizeof seen.mac);
  seen.hasAddress = device.addressNet != 0;
  seen.addressText = FieldText(device.addressText);
  const size_t line = index.FirstMatch(seen);
  if (line == WhiteListIndex::kNone) return;
  const WhiteListLineResult result = WhiteListLineMatch(lines[line], seen);
  if (result.hasAdministrator) FieldCopy(device.texts.administratorName, result.administrator);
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
  SearchGivenUp = SearchGiveWay{};
  const std::string whiteListText = WhiteListText();
  const std::vector<std::string_view> lines = WhiteListLines(whiteListText);
  const WhiteList white{lines, WhiteListIndex(lines), StampNowSeconds()};

  // A list that cannot be read whole keeps every alert device it holds: it is left as it is
  // (AlertListRead logs why), and this search's alert devices are counted but not stored.
  std::vector<AlertRecord> stored;
  const AlertListState state = AlertListRead(stored, kDeviceListRecordBytes);
  if (state == AlertListState::kRefused) SearchListStates |= kListAlertRefused;

  // A device that only the alert list holds is no new device, and no new alert device to mail
  // again: it was one when the alert list took it.
  const StoredDeviceIndex storedMacs = StoredDeviceIndex::Of(
      stored.size(), [&stored](size_t i) { return StoredDeviceKeyOf(stored[i].head); });
  std::vector<Working> working;
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (!Counted(device)) continue;
    const bool isNew = device.storedState == kStoredNew && !storedMacs.HoldsMac(device.mac);
    CountDevice(device, isNew, white);
    Working& w = working.emplace_back(
        Working{AlertRecordOf(device), device.alive != 0, isNew, DeviceAnswered(device)});
    w.record.head.firstStoredNow = isNew ? 1 : 0;
  }
  if (state == AlertListState::kRefused) return;

  // The device list as the search found it, before this search's devices are written to it.
  std::vector<DeviceListRecord> listed;
  const bool listRead = DeviceListLoad(listed);
  if (!listRead) listed.clear();
  const StoredDeviceIndex listedIndex = StoredDeviceIndex::OfRecords(listed);

  Output out;
  const std::unordered_set<uint64_t> hubMacs = HubOwnMacs();
  StoredRecordsMerge(stored, working, listedIndex, listed, hubMacs, out);
  stored = std::vector<AlertRecord>();
  // This search's devices without a stored record, in table order.
  const size_t firstWorking = out.records.size();
  for (Working& w : working) {
    if (w.used) continue;
    w.used = true;
    out.Add(std::move(w.record), w.isNew && w.answered ? Standing::kNeeded : Standing::kKept);
  }
  // A device list that cannot be read is not written either: it makes no room.
  const size_t bytesNeeded = AlertBytesNeeded(out, firstWorking);
  const size_t recordsNeeded = listRead ? DeviceListPlacesNeeded(listedIndex, listed.size()) : 0;
  SearchGivenUp.chosen = true;
  SearchGivenUp.devices = DevicesGiveUp(out, bytesNeeded, listed, recordsNeeded);
  const std::vector<size_t> sizes = RecordSizes(out);
  ListedAlertsBackfill(listed, hubMacs, SearchGivenUp.devices, out,
                       std::accumulate(sizes.begin(), sizes.end(), size_t{0}));

  const AlertListWritten written = AlertListWrite(out.records);
  SearchGivenUp.alertListWritten = written.written;
  if (!written.written) SearchListStates |= kListAlertUnwritten;
  if (bytesNeeded > 0 || written.leftOut > 0 || AlertListAtBound(written.bytes)) {
    SearchListStates |= kListAlertFull;
  }
}

}  // namespace kestrin
