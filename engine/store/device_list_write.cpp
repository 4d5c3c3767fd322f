#include "engine/store/device_list_write.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/lib_error.h"
#include "common/list_states.h"
#include "common/os_class.h"
#include "common/stored_device_index.h"
#include "common/win_format.h"
#include "engine/core/data_writes.h"
#include "engine/core/device_table.h"
#include "engine/core/log.h"
#include "engine/core/search_counters.h"
#include "engine/store/counter_history.h"
#include "engine/store/device_fields.h"
#include "engine/store/device_files_delete.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

constexpr char16_t kFunctionNumber[] = u"1114";
constexpr char16_t kFunctionName[] = u"DeviceListWrite";

uint64_t MacKey(const uint8_t (&mac)[8]) {
  uint64_t key = 0;
  std::memcpy(&key, mac, sizeof key);
  return key;
}

// The stored records by MAC: the first record of each MAC, as a search from the front finds it.
class RecordsByMac {
 public:
  explicit RecordsByMac(const std::vector<DeviceListRecord>& records) {
    first_.reserve(records.size() + static_cast<size_t>(DeviceCount));
    for (size_t i = 0; i < records.size(); ++i) Add(records[i], i);
  }
  // Index of the first record with the MAC, or -1.
  ptrdiff_t Find(const uint8_t (&mac)[8]) const {
    const auto it = first_.find(MacKey(mac));
    return it == first_.end() ? -1 : static_cast<ptrdiff_t>(it->second);
  }
  void Add(const DeviceListRecord& record, size_t index) {
    first_.emplace(MacKey(record.mac), index);  // an earlier record of the MAC stays first
  }
  // The record at `index` gives its place to another device.
  void Replace(const DeviceListRecord& was, const DeviceListRecord& now, size_t index) {
    if (const auto it = first_.find(MacKey(was.mac)); it != first_.end() && it->second == index) {
      first_.erase(it);
    }
    Add(now, index);
  }

 private:
  std::unordered_map<uint64_t, size_t> first_;
};

void UpdateRecord(DeviceListRecord& record, const DeviceEntry& device) {
  std::memcpy(record.previousValues, record.currentValues, sizeof record.previousValues);
  DeviceRecordFill(record, device);
  record.firstStoredNow = 0;
  if (device.alive != 0) {
    record.lastAlive = device.lastSeen;
    record.seenCount = device.seenCount;
  }
  record.hostResourcesAnswered = device.selectionMarks[kSelectHostAnswered];
  TimeText(record.firstSeenText, record.firstSeen);
  TimeText(record.lastAliveText, record.lastAlive);
}

DeviceListRecord NewRecord(const DeviceEntry& device) {
  DeviceListRecord record{};
  DeviceRecordFill(record, device);
  record.firstStoredNow = 1;
  record.addressChange = 0;
  record.firstSeen = device.searchTime;
  record.lastAlive = device.searchTime;
  record.seenCount = device.seenCount;
  TimeText(record.firstSeenText, device.firstSeen);
  TimeText(record.lastAliveText, device.lastSeen);
  return record;
}

// The search's fields of the device's ".name.dev"; every other byte stays as the file holds it.
void NameFileWrite(const DeviceEntry& device) {
  const std::u16string path = DeviceFilePath(device.mac, kDeviceNameSuffix);
  if (path.empty()) return;
  const std::string services = ServicesText(device.serviceBits, device.serviceBits2);
  uint32_t error = 0;
  const int written = DeviceNameUpdate(
      PathArg(path), kDeviceNameCreateMissing,
      [&device, &services](DeviceNameRecord& names, bool existed) {
        if (device.probeMarks[2 * kProbeServerInfo + 1] == 1) {
          names.serverInfoState = kServerInfoAnswered;
        } else if (!existed || names.serverInfoState != kServerInfoKept) {
          names.serverInfoState = kServerInfoNone;
        }
        FieldCopy(names.servicesText, services);
        const auto copyWhenSet = [](auto& field, const auto& text) {
          if (text[0] != 0) FieldCopy(field, text);
        };
        copyWhenSet(names.administratorName, device.texts.administratorName);
        copyWhenSet(names.dnsName, device.dnsName);
        // A new address without a name of its own, or an address lost to another device, clears
        // the old address's name.
        if (StoredDnsNameStale(device.addressFlags, device.addressNet, device.foundBy))
          FieldCopy(names.dnsName, device.dnsName);
        copyWhenSet(names.osText, device.osText);
        copyWhenSet(names.netbiosName, device.netbiosName);
        copyWhenSet(names.workgroup, device.workgroup);
        copyWhenSet(names.vendor, device.texts.vendorName);
        copyWhenSet(names.userText, device.texts.userText);
        copyWhenSet(names.systemDescription, device.texts.systemDescription);
        return true;
      },
      &error);
  DataWriteChecked(written, error, path);
}

void ListFullLog(int leftOut, const DeviceEntry& first) {
  EngineLogWrite(
      kLogWarning, kFunctionNumber,
      FormatWindows(u" device_list.all is full (%u devices): %d new devices of this "
                    u"search not stored, the first %s; deleting old history makes room",
                    kDeviceListMaxRecords, leftOut, platform::Utf8ToUtf16(MacText(first.mac))),
      u"0001", kFunctionName);
}

// The places of the records of the devices that this search gives up (SearchGivenUp), in the
// order they were chosen: the oldest first. A device that the table holds keeps its records, so
// whatever was chosen.
std::vector<size_t> GivenUpPlaces(const std::vector<DeviceListRecord>& records) {
  if (!SearchGivenUp.chosen) return {};
  std::unordered_map<uint64_t, size_t> rank;
  for (size_t i = 0; i < SearchGivenUp.devices.size(); ++i) {
    rank.emplace(StoredMacKey(SearchGivenUp.devices[i].mac), i);
  }
  for (int i = 0; i < DeviceCount; ++i)
    rank.erase(StoredMacKey(DeviceTable[static_cast<size_t>(i)].mac));
  std::vector<size_t> places;
  for (size_t i = 0; i < records.size(); ++i) {
    if (rank.contains(StoredMacKey(records[i].mac))) places.push_back(i);
  }
  std::stable_sort(places.begin(), places.end(), [&](size_t a, size_t b) {
    return rank.at(StoredMacKey(records[a].mac)) < rank.at(StoredMacKey(records[b].mac));
  });
  return places;
}

// The files of the devices given up go once neither list holds them: the alert list was written
// without them and the device list holds no record of their MAC.
void GivenUpFilesDelete(const std::vector<DeviceListRecord>& records) {
  if (!SearchGivenUp.chosen || !SearchGivenUp.alertListWritten) return;
  const StoredDeviceIndex listed = StoredDeviceIndex::OfRecords(records);
  for (const StoredDeviceKey& device : SearchGivenUp.devices) {
    if (!listed.HoldsMac(device.mac)) DeviceFilesDelete(device.mac);
  }
}

}  // namespace

std::string ServicesText(uint8_t serviceBits, uint8_t serviceBits2) {
  const struct {
    bool set;
    const char* name;
  } services[] = {
      {(serviceBits & kServiceDhcp) != 0, "DHCP"},
      {(serviceBits & (kServiceDns1 | kServiceDns2)) != 0, "DNS"},
      {(serviceBits & kServiceFtp) != 0, "Ftp"},
      {(serviceBits2 & kService2Telnet) != 0, "Telnet"},
      {(serviceBits & kServiceSmtp) != 0, "SMTP"},
      {(serviceBits & kServicePop3) != 0, "POP3"},
      {(serviceBits & kServiceHttp) != 0, "Http"},
  };
  std::string text;
  for (const auto& service : services) {
    if (!service.set) continue;
    if (!text.empty()) text += ',';
    text += service.name;
  }
  return text;
}

void DeviceListWrite() {
  std::vector<DeviceListRecord> records;
  if (!DeviceListLoad(records)) {
    SearchListStates |= kListDeviceRefused;
    return;
  }
  for (DeviceListRecord& record : records) record.firstStoredNow = 0;
  RecordsByMac byMac(records);

  // A registered hub's own MAC (excluded) gets no record of its own, but one stored before its hub
  // was registered follows it, as the hub's MAC with the hub's address: left as it was, it would
  // stay an alert device without an address for good.
  std::vector<bool> handled(static_cast<size_t>(DeviceCount), false);
  for (int i = 0; i < DeviceCount; ++i) {
    const DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.deleted != 0) continue;
    const ptrdiff_t stored = byMac.Find(device.mac);
    if (stored < 0) continue;
    UpdateRecord(records[static_cast<size_t>(stored)], device);
    handled[static_cast<size_t>(i)] = true;
    NameFileWrite(device);
  }

  // The list never grows past what the engine reads back: a longer one would be refused by every
  // later search, which would then lose the site's whole history. When it is full, a new device
  // that answered takes the record of a device the full lists give up, the oldest first (a flood of
  // made-up MACs must not hide a real intruder); every other new device that does not fit is left
  // out (and logged), offered again by every search until the history deletion makes room. A
  // device left out gets no name file either: only a record would ever expire it, and a full list
  // would otherwise fill the Devs folder by a file for every new device of every search.
  const std::vector<size_t> places = GivenUpPlaces(records);
  size_t placesTaken = 0;
  int leftOut = 0;
  const DeviceEntry* firstLeftOut = nullptr;
  for (int i = 0; i < DeviceCount; ++i) {
    const DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if ((device.flags & kDeviceExcluded) != 0 || device.deleted != 0) continue;
    if (handled[static_cast<size_t>(i)]) continue;
    if (const ptrdiff_t made = byMac.Find(device.mac); made >= 0) {
      // A second entry of a MAC whose record this search made.
      UpdateRecord(records[static_cast<size_t>(made)], device);
    } else if (records.size() < kDeviceListMaxRecords) {
      records.push_back(NewRecord(device));
      byMac.Add(records.back(), records.size() - 1);
    } else {
      if (!DeviceAnswered(device) || placesTaken == places.size()) {
        if (leftOut++ == 0) firstLeftOut = &device;
        continue;
      }
      const size_t place = places[placesTaken++];
      const DeviceListRecord fresh = NewRecord(device);
      byMac.Replace(records[place], fresh, place);
      records[place] = fresh;
    }
    NameFileWrite(device);
  }
  // The records given up that no new device took leave too: the alert list gave them up with
  // them.
  if (placesTaken < places.size()) {
    std::vector<bool> leaving(records.size(), false);
    for (size_t i = placesTaken; i < places.size(); ++i) leaving[places[i]] = true;
    size_t kept = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      if (!leaving[i]) records[kept++] = records[i];
    }
    records.resize(kept);
  }
  if (leftOut > 0) ListFullLog(leftOut, *firstLeftOut);
  if (leftOut > 0 || placesTaken > 0 || DeviceListAtBound(records.size())) {
    SearchListStates |= kListDeviceFull;
  }

  // Ascending by address; records of one address keep their order.
  std::stable_sort(records.begin(), records.end(),
                   [](const DeviceListRecord& a, const DeviceListRecord& b) {
                     return a.addressHost < b.addressHost;
                   });
  if (!records.empty() && DeviceListSave(records) != kLibSuccess) {
    SearchListStates |= kListDeviceUnwritten;
  } else {
    GivenUpFilesDelete(records);
  }

  // Every printer and UPS of the table, excluded and deleted ones too, keeps its counters.
  for (int i = 0; i < DeviceCount; ++i) {
    const DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.type == kOsPrinter) PrinterHistoryUpdate(device);
    if (device.type == kOsUps) UpsHistoryUpdate(device);
  }
}

}  // namespace kestrin
