#include "engine/store/stored_list_merge.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/device_name_record.h"
#include "common/mail_settings.h"
#include "common/os_class.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "engine/core/data_writes.h"
#include "engine/core/device_table.h"
#include "engine/core/switch_table.h"
#include "engine/store/device_fields.h"
#include "engine/store/device_ids.h"

namespace kestrin {
namespace {

bool SameMac(const uint8_t (&a)[8], const uint8_t (&b)[8]) {
  return std::memcmp(a, b, sizeof a) == 0;
}

bool MacIsZero(const uint8_t (&mac)[8]) {
  static constexpr uint8_t kZero[8] = {};
  return SameMac(mac, kZero);
}

void SetAddressText(char (&text)[16], const char* value) {
  std::memset(text, 0, sizeof text);
  std::strcpy(text, value);
}

// The entry of the table (other than `self`, not deleted) that holds a network-order address.
bool AddressHeldByOther(uint32_t addressNet, int self) {
  for (int i = 0; i < DeviceCount; ++i) {
    const DeviceEntry& other = DeviceTable[static_cast<size_t>(i)];
    if (i != self && other.deleted == 0 && other.addressNet == addressNet) return true;
  }
  return false;
}

bool HostAddressInTable(uint32_t addressHost) {
  for (int i = 0; i < DeviceCount; ++i) {
    const DeviceEntry& entry = DeviceTable[static_cast<size_t>(i)];
    if (entry.deleted == 0 && entry.addressHost == addressHost) return true;
  }
  return false;
}

// The identity, history and classification that a known device takes back from its record.
void TakeStoredState(DeviceEntry& entry, const DeviceListRecord& record) {
  entry.portInfoSource = record.portInfoSource;
  entry.descriptionSource = record.descriptionSource;
  entry.type = record.type;
  entry.subtype = record.subtype;
  entry.role = record.role;
  entry.classCode = record.classCode;
  entry.serviceBits = record.serviceBits;
  entry.serviceBits2 = record.serviceBits2;
  entry.searchTime = record.registeredAt;
  entry.deviceId = record.deviceId;
  entry.whiteListedAt = record.whiteListedAt;
  entry.firstSeen = record.firstSeen;
  entry.seenCount = record.seenCount;
  entry.status = record.status;
  entry.flags = record.flags;
  entry.registration = record.registration;
  entry.statusCopies[0] = 0;
  std::memcpy(entry.statusCopies + 1, record.carried, sizeof record.carried);
  entry.virtualNic = record.virtualNic;
}

// The MAC text, and the community and texts kept in the device's ".name.dev" (a missing file
// gives empty texts).
void RestoreNames(DeviceEntry& entry) {
  FieldCopy(entry.texts.macText, MacText(entry.mac));
  DeviceNameRecord names{};
  const std::u16string path = DeviceFilePath(entry.mac, kDeviceNameSuffix);
  if (!path.empty()) DeviceNameRead(PathArg(path), names, nullptr);
  if (names.readCommunity[0] != 0) FieldCopy(entry.community, names.readCommunity);
  FieldCopy(entry.dnsName, names.dnsName);
  FieldCopy(entry.osText, names.osText);
  FieldCopy(entry.netbiosName, names.netbiosName);
  FieldCopy(entry.workgroup, names.workgroup);
  FieldCopy(entry.texts.administratorName, names.administratorName);
  FieldCopy(entry.texts.vendorName, names.vendor);
  FieldCopy(entry.texts.systemDescription, names.systemDescription);
  FieldCopy(entry.texts.userText, names.userText);
}

void MergeKnown(DeviceEntry& entry, int index, const DeviceListRecord& record) {
  if (record.addressHost != entry.addressHost) entry.addressFlags = kAddressChanged;
  if (record.addressNet != 0 && entry.addressNet == 0) {
    if (AddressHeldByOther(record.addressNet, index)) {
      entry.foundBy |= kFoundAddressTaken;
      entry.addressFlags |= kAddressHeldByOther;
      entry.addressNet = 0;
      entry.addressHost = 0xFFFFFFFFu;
      SetAddressText(entry.addressText, "255.255.255.255");
    } else {
      entry.foundBy |= kFoundAddressFromList;
      entry.addressFlags |= kAddressFromList;
      entry.addressNet = record.addressNet;
      entry.addressHost = record.addressHost;
      std::memcpy(entry.addressText, record.addressText, sizeof entry.addressText);
    }
  }
  entry.storedState = kStoredSeen;
  entry.addressHostCopy = record.addressHost;
  TakeStoredState(entry, record);
  RestoreNames(entry);
  // The stored DNS name is the old address's: a new address has its own, or none, and an address
  // another device now holds takes its name along.
  if (StoredDnsNameStale(entry.addressFlags, entry.addressNet, entry.foundBy)) {
    FieldCopy(entry.dnsName, "");
  }
  MailSettingsAddressRefresh(entry.mac, entry.addressText, entry.secondText);
}

const SwitchEntry* SwitchByNumber(uint16_t switchNumber) {
  for (int i = 0; i < SwitchCount; ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (hub.switchNumber == switchNumber) return &hub;
  }
  return nullptr;
}

// A stored device not seen now, appended to the table from its record.
void AppendNotSeen(DeviceListRecord record, uint32_t searchTime) {
  bool taken = false;
  if (record.addressHost != 0 && HostAddressInTable(record.addressHost)) {
    record.addressNet = 0;
    record.addressHost = 0;
    SetAddressText(record.addressText, "0.0.0.0");
    taken = true;
  }
  DeviceEntry& entry = DeviceTable[static_cast<size_t>(DeviceCount)];
  entry = DeviceEntry{};
  entry.storedState = kStoredNotSeen;
  std::memcpy(entry.mac, record.mac, sizeof entry.mac);
  entry.addressNet = record.addressNet;
  entry.addressHost = record.addressHost;
  entry.addressHostCopy = record.addressHostLast;
  entry.portCount = record.portCount;
  std::memcpy(entry.portList, record.portList, sizeof entry.portList);
  entry.groupId = record.groupId;
  entry.switchNumber = record.switchNumber;
  entry.switchKey = record.switchKey;
  entry.hubCount = record.hubCount;
  TakeStoredState(entry, record);
  entry.lastSeen = searchTime;
  entry.diskTotal = record.hostResourceValue1;
  entry.diskUsed = record.hostResourceValue2;
  std::memcpy(entry.hostResourceBytes, record.hostResourceBytes, sizeof entry.hostResourceBytes);
  std::memcpy(entry.valueBlock, record.currentValues, sizeof entry.valueBlock);
  std::memcpy(entry.addressText, record.addressText, sizeof entry.addressText);
  std::memcpy(entry.secondText, record.secondText, sizeof entry.secondText);
  std::memcpy(entry.switchNumbers, record.switchNumbers, sizeof entry.switchNumbers);
  entry.foundBy = taken ? (kFoundStoredNotSeen | kFoundAddressTaken) : kFoundStoredNotSeen;
  RestoreNames(entry);
  // Its DNS name was that of the address another device holds now.
  if (taken) FieldCopy(entry.dnsName, "");
  const SwitchEntry* hub = SwitchByNumber(entry.switchNumber);
  if (hub != nullptr && hub->recognised == 0) entry.foundBy |= kFoundHubNotRecognised;
  MailSettingsAddressRefresh(entry.mac, entry.addressText, entry.secondText);
  ++DeviceCount;
}

// The registered hub whose bridge MAC this is, or null; a hub whose bridge MAC is unknown (all
// zero) names no device.
const SwitchEntry* HubOfMac(const uint8_t (&mac)[8]) {
  for (int s = 0; s < SwitchCount; ++s) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(s)];
    if (!MacIsZero(hub.bridgeMac) && SameMac(hub.bridgeMac, mac)) return &hub;
  }
  return nullptr;
}

// Whether every registered hub with an agent made its bridge MAC known in this search.
bool EveryHubMacKnown() {
  for (int s = 0; s < SwitchCount; ++s) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(s)];
    if (hub.isVirtual == 0 && MacIsZero(hub.bridgeMac)) return false;
  }
  return true;
}

// A registered hub's own MAC is no device to watch: excluded, and network hardware, alive, when
// the hub answered (its agent is its sign of life). A device stored as a hub's own MAC (excluded
// by its record) that no hub's MAC is now, while every hub with an agent made its MAC known, is a
// device to watch again: its hub left the registrations. While a hub's MAC is unknown (its agent
// silent since the engine started) it may be that hub's, and stays as it was stored.
void MarkHubMacs() {
  const bool everyHubMacKnown = EveryHubMacKnown();
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& entry = DeviceTable[static_cast<size_t>(i)];
    const SwitchEntry* hub = HubOfMac(entry.mac);
    if (hub == nullptr) {
      if (everyHubMacKnown && (entry.flags & kDeviceExcluded) != 0) {
        entry.flags &= static_cast<uint8_t>(~kDeviceExcluded);
        if (entry.registration == kRegistrationHubMac) entry.registration = kRegistrationAlert;
      }
      continue;
    }
    entry.flags |= kDeviceExcluded | kDeviceClassified;
    if (hub->recognised != 0) {
      entry.type = kOsNetworkHardware;
      entry.subtype = kNetworkHubMac;
      entry.registration = kRegistrationHubMac;
      entry.alive = 1;
    }
  }
}

}  // namespace

void MailSettingsAddressRefresh(const uint8_t* mac, const char (&addressText)[16],
                                const char (&secondText)[16]) {
  const std::u16string path = DeviceFilePath(mac, kDeviceMailSuffix);
  if (path.empty()) return;
  DeviceMailHeader header{};
  uint32_t error = 0;
  if (RecordFileRead(PathArg(path), sizeof header, 1, &header, sizeof header, &error) != 0) return;
  // Only the two texts are written, in place, so that a settings change the manager makes at the
  // same time keeps every other byte.
  char texts[32];
  std::memcpy(texts, addressText, 16);
  std::memcpy(texts + 16, secondText, 16);
  DataWriteChecked(
      RecordFileWrite(PathArg(path), sizeof texts | kByteUnits,
                      static_cast<int32_t>(offsetof(DeviceMailHeader, addressText) + 1), texts,
                      &error),
      error, path);
}

void StoredListMerge(uint32_t searchTime) {
  if (DeviceCount <= 0) return;
  std::vector<DeviceListRecord> records;
  DeviceListLoad(records);

  const int seenCount = DeviceCount;
  std::vector<bool> matched(records.size(), false);
  std::vector<bool> merged(static_cast<size_t>(seenCount), false);
  bool overflow = false;
  for (size_t r = 0; r < records.size(); ++r) {
    const DeviceListRecord& record = records[r];
    for (int i = 0; i < seenCount; ++i) {
      DeviceEntry& entry = DeviceTable[static_cast<size_t>(i)];
      if (!SameMac(entry.mac, record.mac)) continue;
      if (entry.deleted != 0) {
        overflow = true;
        continue;
      }
      // A second record of the same MAC is matched but does not overwrite the first.
      matched[r] = true;
      if (!merged[static_cast<size_t>(i)]) {
        merged[static_cast<size_t>(i)] = true;
        MergeKnown(entry, i, record);
      }
      break;
    }
  }

  // When the hub poll had more devices than the table holds, the stored devices not seen now are
  // not added: there is no room to tell which of them were cut.
  if (!overflow) {
    for (size_t r = 0; r < records.size(); ++r) {
      if (matched[r] || DeviceCount >= kDeviceTableCapacity) continue;
      AppendNotSeen(records[r], searchTime);
    }
  }
  MarkHubMacs();
  NewDeviceIdsMakeUnique(records);
}

}  // namespace kestrin
