#include "engine/store/device_list_write.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/os_class.h"
#include "engine/core/device_table.h"
#include "engine/store/counter_history.h"
#include "engine/store/device_fields.h"

namespace kestrin {
namespace {

DeviceListRecord* FindByMac(std::vector<DeviceListRecord>& records, const uint8_t (&mac)[8]) {
  for (DeviceListRecord& record : records) {
    if (std::memcmp(record.mac, mac, sizeof record.mac) == 0) return &record;
  }
  return nullptr;
}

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
  DeviceNameUpdate(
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
        copyWhenSet(names.osText, device.osText);
        copyWhenSet(names.netbiosName, device.netbiosName);
        copyWhenSet(names.workgroup, device.workgroup);
        copyWhenSet(names.vendor, device.texts.vendorName);
        copyWhenSet(names.userText, device.texts.userText);
        copyWhenSet(names.systemDescription, device.texts.systemDescription);
        return true;
      },
      nullptr);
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
  if (!DeviceListLoad(records)) return;
  for (DeviceListRecord& record : records) record.firstStoredNow = 0;

  for (int i = 0; i < DeviceCount; ++i) {
    const DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if ((device.flags & kDeviceExcluded) != 0 || device.deleted != 0) continue;
    if (DeviceListRecord* stored = FindByMac(records, device.mac); stored != nullptr) {
      UpdateRecord(*stored, device);
    } else {
      records.push_back(NewRecord(device));
    }
    NameFileWrite(device);
  }

  // Ascending by address; records of one address keep their order.
  std::stable_sort(records.begin(), records.end(),
                   [](const DeviceListRecord& a, const DeviceListRecord& b) {
                     return a.addressHost < b.addressHost;
                   });
  if (!records.empty()) DeviceListSave(records);

  for (int i = 0; i < DeviceCount; ++i) {
    const DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.deleted != 0) continue;
    if (device.type == kOsPrinter) PrinterHistoryUpdate(device);
    if (device.type == kOsUps) UpsHistoryUpdate(device);
  }
}

}  // namespace kestrin
